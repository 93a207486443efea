#pragma once

#include "PlatformHost/Event.h"

class QWindow;

namespace PlatformHost {

// Our pop-up windows as the window system treats them: an open pop-up holds the pointer, so a press anywhere else
// goes to the pop-up first, which closes; the press then reaches what lies under it, unless the pop-up asked, as it
// closed, for no replay (Qt::WA_NoMouseReplay).
namespace PopupWindows {

// A press about to reach `target` (none: not one of our windows). Answers whether the press ends at our open
// pop-up.
bool takePressOutside(const Event &press, const QWindow *target);

// Closes every open pop-up, innermost first: something else took the pointer and the keyboard.
void closeAll();

} // namespace PopupWindows

} // namespace PlatformHost
