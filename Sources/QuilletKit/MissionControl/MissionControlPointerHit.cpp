/*
 * Decides whether a Mission Control identifier ends in a Space number that is in a given
 * full-screen set, reading that number with its own strict decimal parser.
 */
#include "QuilletKit/MissionControl/MissionControlPointerHit.h"

#include <limits>

namespace QuilletKit {

namespace {

// Plain decimal digits only: no sign, no blanks, no overflow.
std::optional<quint64> parseUnsigned64(QStringView text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    quint64 value = 0;
    for (QChar character : text) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9')) {
            return std::nullopt;
        }
        const quint64 digit = quint64(character.unicode() - u'0');
        // Checked before multiplying, so 18446744073709551615 parses while 18446744073709551616 is
        // rejected at its last digit.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

bool MissionControlPointerHit::isFullScreenPlaceholder(const std::optional<QString> &identifier,
                                                       const QSet<quint64> &fullScreenSpaceIDs)
{
    if (!identifier) {
        return false;
    }
    static const QString marker = QStringLiteral(".space.");
    // Only the last ".space." counts, so a.space.x.space.7 reads 7, and an empty tail such as
    // mc.space. is no identifier.
    const qsizetype position = identifier->lastIndexOf(marker);
    if (position < 0) {
        return false;
    }
    const std::optional<quint64> spaceID = parseUnsigned64(QStringView(*identifier).mid(position + marker.size()));
    return spaceID && fullScreenSpaceIDs.contains(*spaceID);
}

} // namespace QuilletKit
