#pragma once

class QWindow;

namespace PlatformHost {

// Our pop-up windows as the window system treats them: an open pop-up holds the pointer, so a press anywhere else
// closes it, and the press is replayed to what lies under it unless the pop-up asked for no replay
// (Qt::WA_NoMouseReplay).
namespace PopupWindows {

// A press about to reach `target` (none: not one of our windows). Closes our open pop-up when the press lies outside
// it; answers whether the press ends there.
bool closeForPressOutside(const QWindow *target);

} // namespace PopupWindows

} // namespace PlatformHost
