#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace QuilletKit {

// What lies under the pointer in Mission Control: the background of a display ("mc.display"), an item of a
// Space's content (an identifier containing ".space."), or anything else. Used like an enumeration
// (`MissionControlPointerHit::background`, `switch`); a class only so that it can carry the placeholder test.
class MissionControlPointerHit
{
public:
    enum Value {
        background,
        applicationWindow,
        other,
    };

    constexpr MissionControlPointerHit(Value value)
        : m_value(value)
    {}
    constexpr operator Value() const { return m_value; }

    // Whether a Mission Control element identifier names the Space of a full-screen application: it ends in
    // ".space." followed by a decimal managed Space identifier that `fullScreenSpaceIDs` holds. Only the text
    // after the last ".space." counts; anything but plain digits in the unsigned 64-bit range is no identifier.
    static bool isFullScreenPlaceholder(const std::optional<QString> &identifier,
                                        const QSet<quint64> &fullScreenSpaceIDs);

private:
    Value m_value;
};

inline size_t qHash(MissionControlPointerHit hit, size_t seed = 0)
{
    return ::qHash(static_cast<int>(MissionControlPointerHit::Value(hit)), seed);
}

} // namespace QuilletKit
