#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace PlatformHost {

// Virtual key codes of the simulated keyboard (a US layout): where a key sits, whatever it types.
namespace KeyCode {
constexpr quint16 Return = 36;
constexpr quint16 Tab = 48;
constexpr quint16 Space = 49;
// The key left of the backspace position, which deletes backwards.
constexpr quint16 Delete = 51;
constexpr quint16 Escape = 53;
} // namespace KeyCode

// One key press as the keyboard produces it: the key, the text it types and whether Shift is held.
struct KeyStroke
{
    quint16 keyCode = 0;
    QString text;
    bool shift = false;

    friend bool operator==(const KeyStroke &, const KeyStroke &) = default;
};

// The stroke that types `character`: letters, digits, space and the control characters of Return, Tab, Delete
// and Escape sit on their keys; any other character is typed without a key of its own (key code 0 is then only a
// placeholder, as with text an input method produces).
KeyStroke keyStrokeForCharacter(QChar character);
// The key strokes that type `text`: one per user-perceived character, so that surrogate pairs and short clusters
// arrive whole. A key event carries at most `maximumKeyTextLength` UTF-16 units: a longer cluster is cut between
// code points over several strokes.
QList<KeyStroke> keyStrokesForText(const QString &text);
constexpr qsizetype maximumKeyTextLength = 8;
// "Return", "Escape", "Tab", "Delete", "Space" and single letters or digits; none for any other name.
std::optional<KeyStroke> keyStrokeForName(const QString &name);
// The text a key types without modifiers; empty for keys that type nothing or are unknown.
QString textForKeyCode(quint16 keyCode);

} // namespace PlatformHost
