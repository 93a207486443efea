/*
 * Turns a key's characters into printable trace text and maps event modifier flags onto the
 * overlay's modifier set.
 */
#include "QuilletKit/Overlay/Editing/OverlayKeyText.h"

#include "QuilletKit/Overlay/Editing/QuartzEvent.h"

namespace QuilletKit {

QString overlayKeyText(const std::optional<QString> &characters)
{
    // A missing or empty string both give "nil".
    if (!characters || characters->isEmpty()) {
        return QStringLiteral("nil");
    }
    QString text;
    text.reserve(characters->size());
    // Line feed, carriage return and tab become two characters each. For example, "a", tab, "b"
    // yields the four characters a, backslash, t, b.
    for (const QChar character : *characters) {
        switch (character.unicode()) {
        case u'\n':
            text += QStringLiteral("\\n");
            break;
        case u'\r':
            text += QStringLiteral("\\r");
            break;
        case u'\t':
            text += QStringLiteral("\\t");
            break;
        default:
            text += character;
        }
    }
    return text;
}

// Only the shift, option, control and command bits are read; all other flag bits are dropped.
OverlayKeyModifiers overlayKeyModifiers(quint64 flags)
{
    OverlayKeyModifiers modifiers;
    modifiers.setFlag(OverlayKeyModifier::shift, flags & QuartzEventFlags::shift);
    modifiers.setFlag(OverlayKeyModifier::option, flags & QuartzEventFlags::option);
    modifiers.setFlag(OverlayKeyModifier::control, flags & QuartzEventFlags::control);
    modifiers.setFlag(OverlayKeyModifier::command, flags & QuartzEventFlags::command);
    return modifiers;
}

} // namespace QuilletKit
