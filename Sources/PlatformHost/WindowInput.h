#pragma once

#include "PlatformHost/Event.h"

#include <Qt>

class QWindow;

namespace PlatformHost {

// Hands events that reached one of our windows to Qt as the window system would: mouse events to the window
// under the pointer (a press first gives click focus to the widget under it), key events to the window's focus
// object. The events are real QMouseEvent and QKeyEvent objects, sent synchronously.
namespace WindowInput {

void deliverMouse(QWindow *window, const Event &event);
void deliverKey(QWindow *window, const Event &event);

Qt::Key qtKey(quint16 keyCode, const QString &text);
Qt::KeyboardModifiers qtModifiers(quint64 flags);
quint64 modifierFlags(Qt::KeyboardModifiers modifiers);

} // namespace WindowInput

} // namespace PlatformHost
