#pragma once

#include <QPointF>
#include <QString>
#include <QtGlobal>

#include <array>

namespace PlatformHost {

// The raw values are the event system's type numbers; an event mask holds one bit per number below 64.
enum class EventType : quint32 {
    Null = 0,
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    KeyDown = 10,
    KeyUp = 11,
    // Heard only by the callback of the tap the host turned off; read as -2 and -1 when taken as signed 32 bits.
    TapDisabledByTimeout = 0xFFFFFFFEU,
    TapDisabledByUserInput = 0xFFFFFFFFU,
};

using EventMask = quint64;

constexpr EventMask eventMaskBit(EventType type)
{
    return quint32(type) < 64 ? EventMask(1) << quint32(type) : 0;
}

// The integer fields an event carries; a field never set reads 0.
enum class EventField {
    MouseButtonNumber,
    MouseClickState,
    KeyboardKeycode,
    // Free for the poster: how a program recognises the events it posted itself.
    SourceUserData,
    SourceStateId,
};

enum class MouseButton {
    Left = 0,
    Right = 1,
    Center = 2,
};

// Modifier keys held while the event happened (`Event::flags`).
namespace ModifierFlag {
constexpr quint64 Shift = 0x1;
constexpr quint64 Control = 0x2;
constexpr quint64 Option = 0x4;
constexpr quint64 Command = 0x8;
} // namespace ModifierFlag

// One input event of the simulated desktop. `location` is in the event system's global coordinates: origin at the
// top-left corner of the first display, y down, which are also accessibility coordinates and Qt's global
// coordinates. `timestamp` counts nanoseconds of the host's monotonic clock. A plain value: a copy is independent
// of the original, and a tap that changes an event hands back the changed copy.
struct Event
{
    EventType type = EventType::Null;
    QPointF location;
    quint64 timestamp = 0;
    quint64 flags = 0;
    // What a key event types; empty for mouse events.
    QString unicodeString;
    std::array<qint64, 5> fields = {};

    qint64 integerValueField(EventField field) const { return fields.at(std::size_t(field)); }
    void setIntegerValueField(EventField field, qint64 value) { fields.at(std::size_t(field)) = value; }

    // Reads the typed text into a buffer of `maxLength` UTF-16 units, as the platform's call does: the answer is
    // cut to the buffer and `actualLength` receives the number of units read.
    QString keyboardUnicodeString(int maxLength, int *actualLength = nullptr) const;
    void keyboardSetUnicodeString(const QString &text) { unicodeString = text; }

    bool isMouseEvent() const;
    bool isKeyEvent() const { return type == EventType::KeyDown || type == EventType::KeyUp; }

    friend bool operator==(const Event &, const Event &) = default;
};

} // namespace PlatformHost
