#pragma once

class QWindow;

namespace QuilletKit::OverlayWindowEvents {

// Every showing of an overlay window makes the X11 display server report two things Qt already knows: a new place in
// the stacking order (the window is raised) with the same position and size, and the window state Qt itself has
// just written. Qt answers each report with a round trip to the server, and with many labels shown at once those
// round trips hold the event loop for many milliseconds.
//
// Called just before each showing of `window` (whose native window exists), so that such reports are dropped before
// Qt sees them: a report of the same position and size as the last one Qt was given, and the one report of the state
// Qt writes while showing the window. Every other report reaches Qt: a new position or size, one another client sent,
// and any change of state a window manager makes. Does nothing on other window systems.
void aboutToShow(QWindow *window);

} // namespace QuilletKit::OverlayWindowEvents
