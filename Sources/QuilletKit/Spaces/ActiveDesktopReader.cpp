/*
 * Reads the window server's managed-display Spaces inventory through a DesktopSpaceAPI and turns
 * it into positions. It finds the current desktop on the active menu-bar display, the first
 * ordinary desktop of a given display, and the IDs of every full-screen Space. Each public method
 * fetches a fresh inventory and reads it through strict helpers that reject any value of the wrong
 * stored type rather than converting it. A method stops with an empty result at the first missing
 * or malformed piece, passing each required piece through m_boundary with a message, and nothing
 * is kept between calls.
 */
#include "QuilletKit/Spaces/ActiveDesktopReader.h"

#include <QMetaType>

#include <cmath>
#include <limits>

namespace QuilletKit {

namespace {

const QString displayIdentifierKey = QStringLiteral("Display Identifier");
const QString spacesKey = QStringLiteral("Spaces");
const QString currentSpaceKey = QStringLiteral("Current Space");
const QString uuidKey = QStringLiteral("uuid");
const QString typeKey = QStringLiteral("type");
const QString managedSpaceIdKey = QStringLiteral("ManagedSpaceID");

// Type numbers carried by a Space entry. Any other value counts as neither a desktop nor a
// full-screen Space.
constexpr qint64 desktopSpaceType = 0;
constexpr qint64 fullScreenSpaceType = 4;

// 2^63 and 2^64 are exact in a double; every integral double below them converts without overflow.
constexpr double twoToThe63 = 9223372036854775808.0;
constexpr double twoToThe64 = 18446744073709551616.0;

// Only finite whole values pass: NaN, infinity and 2.5 all give empty.
std::optional<double> integralDouble(const QVariant &value)
{
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number) {
        return std::nullopt;
    }
    return number;
}

// A number that is exactly a signed 64-bit integer; texts, truth values and fractions are not.
std::optional<qint64> integerValue(const QVariant &value)
{
    // The switch is on the stored type rather than on convertibility, so the text "3" or the value
    // true is rejected.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong number = value.toULongLong();
        // Values above 2^63−1 do not fit: 2^63 stored as ULongLong gives empty.
        if (number > qulonglong(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        return qint64(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const std::optional<double> number = integralDouble(value);
        // The range check comes before the cast because casting 2^63 or more to qint64 overflows.
        // −2^63 itself is exact and allowed.
        if (!number || *number < -twoToThe63 || *number >= twoToThe63) {
            return std::nullopt;
        }
        return qint64(*number);
    }
    default:
        return std::nullopt;
    }
}

// A Space's type: any number, read as an integer the way the window server's own readers do, a fraction cut
// toward zero (4.5 is a full-screen Space, 0.5 a desktop).
std::optional<qint64> spaceTypeValue(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        // Truncation happens before the range check, so 4.9 reads as 4 while NaN and ±infinity are
        // still rejected. Non-floating types go through the strict integerValue, which rejects
        // text.
        const double number = std::trunc(value.toDouble());
        if (!std::isfinite(number) || number < -twoToThe63 || number >= twoToThe63) {
            return std::nullopt;
        }
        return qint64(number);
    }
    return integerValue(value);
}

// A number that is exactly an unsigned 64-bit integer.
std::optional<quint64> unsignedValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qlonglong number = value.toLongLong();
        // A negative signed value, such as −1, gives empty instead of wrapping around.
        if (number < 0) {
            return std::nullopt;
        }
        return quint64(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const std::optional<double> number = integralDouble(value);
        // Accepts 0 up to, but not including, 2^64.
        if (!number || *number < 0 || *number >= twoToThe64) {
            return std::nullopt;
        }
        return quint64(*number);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> textValue(const QVariant &value)
{
    // Only a stored QString counts; a number is never read as text.
    if (value.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QVariantMap> dictionaryValue(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value.toMap();
}

// A list whose every entry is a dictionary (an empty list included).
std::optional<QList<QVariantMap>> dictionaryListValue(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QList<QVariantMap> dictionaries;
    // One non-dictionary entry rejects the whole list. An empty list yields an empty list, not
    // empty.
    for (const QVariant &entry : value.toList()) {
        std::optional<QVariantMap> dictionary = dictionaryValue(entry);
        if (!dictionary) {
            return std::nullopt;
        }
        dictionaries.append(std::move(*dictionary));
    }
    return dictionaries;
}

// The canonical upper-case text of a UUID in the standard 8-4-4-4-12 form (either case, nothing around it).
std::optional<QString> canonicalUuidText(const QString &text)
{
    // 36 characters: 32 hex digits plus hyphens at places 8, 13, 18 and 23.
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hexDigit = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                              (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                              (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (hyphenPlace ? c != QLatin1Char('-') : !hexDigit) {
            return std::nullopt;
        }
    }
    // Upper-casing makes lower- and upper-case spellings of one UUID compare equal.
    return text.toUpper();
}

// The one display entry for `wanted`; a lone entry "Main" stands for every display.
std::optional<QVariantMap> displayEntry(const DesktopSpaceInventory &inventory, const QString &wanted)
{
    const QString main = QStringLiteral("Main");
    // Applies only when the inventory has exactly one entry and its identifier is "Main". With two
    // entries, one of them "Main", the wanted identifier is looked up normally.
    const bool sharedSpaces =
        inventory.size() == 1 && textValue(inventory.first().value(displayIdentifierKey)) == std::optional(main);
    const QString key = sharedSpaces ? main : wanted;

    std::optional<QVariantMap> found;
    for (const QVariantMap &display : inventory) {
        if (textValue(display.value(displayIdentifierKey)) != std::optional(key)) {
            continue;
        }
        // A second entry with the same identifier gives empty, just as finding no entry does.
        if (found) {
            return std::nullopt;
        }
        found = display;
    }
    return found;
}

} // namespace

ActiveDesktopReader::ActiveDesktopReader(std::shared_ptr<DesktopSpaceAPI> api)
    : m_api(std::move(api))
{
    // Every method dereferences m_api without checking it.
    Q_ASSERT(m_api);
}

ActiveDesktopReader ActiveDesktopReader::create_null(QList<DesktopSpaceInventory> displayReadings,
                                                     QString activeDisplayIdentifier)
{
    return ActiveDesktopReader(
        std::make_shared<StubbedDesktopSpaceAPI>(std::move(displayReadings), std::move(activeDisplayIdentifier)));
}

std::optional<ActiveDesktopPosition> ActiveDesktopReader::currentDesktop() const
{
    // Steps run in a fixed order: inventory, active display identifier, its entry, its Spaces, the
    // current Space, then that Space's uuid. The first piece that is missing ends the call.
    const std::optional<DesktopSpaceInventory> inventory =
        m_boundary.require(m_api->copyManagedDisplaySpaces(), QStringLiteral("WindowServer Spaces unavailable"));
    if (!inventory) {
        return std::nullopt;
    }
    const std::optional<QString> wanted = m_boundary.require(m_api->copyActiveMenuBarDisplayIdentifier(),
                                                             QStringLiteral("Active menu-bar display unavailable"));
    if (!wanted) {
        return std::nullopt;
    }
    const std::optional<QVariantMap> display = m_boundary.require(
        displayEntry(*inventory, *wanted), QStringLiteral("Active display is not uniquely represented"));
    if (!display) {
        return std::nullopt;
    }
    const std::optional<QList<QVariantMap>> spaces = m_boundary.require(
        dictionaryListValue(display->value(spacesKey)), QStringLiteral("Missing active-display Spaces"));
    if (!spaces) {
        return std::nullopt;
    }
    const std::optional<QVariantMap> current =
        m_boundary.require(dictionaryValue(display->value(currentSpaceKey)), QStringLiteral("Missing current Space"));
    if (!current) {
        return std::nullopt;
    }
    const std::optional<QString> currentUuid =
        m_boundary.require(textValue(current->value(uuidKey)), QStringLiteral("Missing current Space UUID"));
    if (!currentUuid) {
        return std::nullopt;
    }

    // Canonical uuids are kept in list order. A Space whose uuid is missing or malformed is
    // skipped here, and the size comparison below catches it.
    QStringList identities;
    QSet<QString> distinct;
    for (const QVariantMap &space : *spaces) {
        if (const std::optional<QString> text = textValue(space.value(uuidKey))) {
            if (const std::optional<QString> uuid = canonicalUuidText(*text)) {
                identities.append(*uuid);
                distinct.insert(*uuid);
            }
        }
    }
    // The current uuid is only upper-cased, not validated, so a malformed one is simply not found
    // and gives −1.
    const qsizetype localOrder = identities.indexOf(currentUuid->toUpper());
    // Rejects an empty Spaces list, any Space without a valid uuid, duplicate uuids, or a current
    // Space that is not listed. Example: Spaces A, B, C with current B gives order 1 of 3.
    if (identities.isEmpty() || identities.size() != spaces->size() || distinct.size() != identities.size() ||
        localOrder < 0) {
        m_boundary.report(QStringLiteral("Incomplete or ambiguous active-display Space identity"));
        return std::nullopt;
    }
    // The identifier returned is the one asked for, not the entry's, which in the shared case is
    // "Main".
    return ActiveDesktopPosition{*wanted, int(localOrder), int(identities.size())};
}

std::optional<DesktopDisplayPosition> ActiveDesktopReader::firstDesktopPosition(const QString &displayIdentifier) const
{
    const std::optional<DesktopSpaceInventory> inventory =
        m_boundary.require(m_api->copyManagedDisplaySpaces(), QStringLiteral("WindowServer Spaces unavailable"));
    if (!inventory) {
        return std::nullopt;
    }
    const std::optional<QVariantMap> display = m_boundary.require(
        displayEntry(*inventory, displayIdentifier), QStringLiteral("Display is not uniquely represented"));
    if (!display) {
        return std::nullopt;
    }
    const std::optional<QList<QVariantMap>> spaces =
        m_boundary.require(dictionaryListValue(display->value(spacesKey)), QStringLiteral("Missing display Spaces"));
    if (!spaces) {
        return std::nullopt;
    }
    std::optional<int> firstDesktop;
    // Every Space's type must be readable, even after a desktop has been found, so one bad type
    // fails the whole call. Types [4, 0, 0] give index 1.
    for (int index = 0; index < spaces->size(); ++index) {
        const std::optional<qint64> type = spaceTypeValue(spaces->at(index).value(typeKey));
        if (!type) {
            m_boundary.report(QStringLiteral("Missing Space type"));
            return std::nullopt;
        }
        if (*type == desktopSpaceType && !firstDesktop) {
            firstDesktop = index;
        }
    }
    // A display holding only full-screen Spaces has no first desktop. The result is empty and
    // nothing is reported.
    if (!firstDesktop) {
        return std::nullopt;
    }
    // The index counts any full-screen Spaces that come before the desktop.
    return DesktopDisplayPosition{displayIdentifier, *firstDesktop};
}

std::optional<QSet<quint64>> ActiveDesktopReader::fullScreenSpaceIDs() const
{
    const std::optional<DesktopSpaceInventory> inventory =
        m_boundary.require(m_api->copyManagedDisplaySpaces(), QStringLiteral("WindowServer Spaces unavailable"));
    if (!inventory) {
        return std::nullopt;
    }
    QSet<quint64> identifiers;
    // Covers every display, not only the active one. Any display without a Spaces list, or any
    // Space without an ID or a type, fails the whole call rather than giving a partial set.
    for (const QVariantMap &display : *inventory) {
        const std::optional<QList<QVariantMap>> spaces =
            m_boundary.require(dictionaryListValue(display.value(spacesKey)), QStringLiteral("Missing display Spaces"));
        if (!spaces) {
            return std::nullopt;
        }
        for (const QVariantMap &space : *spaces) {
            // The ID is required for every Space, not only for full-screen ones. It is checked
            // before the type, so a Space missing both reports the ID message.
            const std::optional<quint64> identifier = m_boundary.require(unsignedValue(space.value(managedSpaceIdKey)),
                                                                         QStringLiteral("Missing managed Space ID"));
            if (!identifier) {
                return std::nullopt;
            }
            const std::optional<qint64> type =
                m_boundary.require(spaceTypeValue(space.value(typeKey)), QStringLiteral("Missing Space type"));
            if (!type) {
                return std::nullopt;
            }
            if (*type == fullScreenSpaceType) {
                // Kept in a set, so an ID that appears twice is counted once.
                identifiers.insert(*identifier);
            }
        }
    }
    // An empty set means there are no full-screen Spaces, which is distinct from the empty
    // optional returned on failure.
    return identifiers;
}

} // namespace QuilletKit
