/*
 * Reads text from an input event and sorts events into kinds, so the event services know which
 * events move the pointer.
 */
#include "PlatformHost/Event.h"

#include <algorithm>

namespace PlatformHost {

QString Event::keyboardUnicodeString(int maxLength, int *actualLength) const
{
    // A negative length reads nothing, and a length past the end reads the whole string: "abc"
    // with 2 gives "ab" and a length of 2.
    const QString read = unicodeString.left(std::max(0, maxLength));
    if (actualLength) {
        *actualLength = int(read.size());
    }
    return read;
}

bool Event::isMouseEvent() const
{
    // Only these four mouse types count; key events and tap-disabled notices are false.
    switch (type) {
    case EventType::LeftMouseDown:
    case EventType::LeftMouseUp:
    case EventType::MouseMoved:
    case EventType::LeftMouseDragged:
        return true;
    default:
        return false;
    }
}

} // namespace PlatformHost
