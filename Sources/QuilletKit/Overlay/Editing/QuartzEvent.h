#pragma once

#include <QPointF>
#include <QString>

namespace QuilletKit {

// Event types as the event system numbers them. The two tap-disabled notifications read as -2 and -1 when the
// 32-bit type is taken as signed.
enum class QuartzEventType : quint32 {
    null = 0,
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    mouseMoved = 5,
    leftMouseDragged = 6,
    keyDown = 10,
    keyUp = 11,
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

// The bit of an event mask that asks for one type; none for the tap notifications, which every tap receives.
constexpr quint64 quartzEventMaskBit(QuartzEventType type)
{
    return quint32(type) < 64 ? quint64(1) << quint32(type) : 0;
}

// The type's number for trace lines, taken as signed.
inline qint32 quartzEventTypeNumber(QuartzEventType type)
{
    return qint32(quint32(type));
}

// Modifier bits of an event's flags.
namespace QuartzEventFlags {
inline constexpr quint64 shift = 0x00020000;
inline constexpr quint64 control = 0x00040000;
inline constexpr quint64 option = 0x00080000;
inline constexpr quint64 command = 0x00100000;
} // namespace QuartzEventFlags

// One event of the session's event stream as the kit reads and posts it: its type, its location in raw global
// display coordinates (origin top-left of the main display, y down), its timestamp and the integer fields the kit
// cares about. A value: copying it copies the event.
struct QuartzEvent
{
    QuartzEventType type = QuartzEventType::null;
    QPointF location;
    // Nanoseconds of system uptime.
    quint64 timestamp = 0;
    quint64 flags = 0;
    // The event source's user-data field: the kit marks the events it posts with it.
    qint64 sourceUserData = 0;
    // Keyboard events: the virtual key code as the 64-bit field reads, and the typed text (at most 8 UTF-16 units).
    qint64 keyCode = 0;
    QString unicodeString;
    // Mouse events.
    qint64 mouseButton = 0;
    qint64 clickState = 0;
    // Which event source state the event was posted from.
    qint64 sourceStateId = 0;

    friend bool operator==(const QuartzEvent &, const QuartzEvent &) = default;
};

} // namespace QuilletKit
