#pragma once

class QWindow;

namespace QuilletKit::OverlayWindowEvents {

// Every showing of an overlay window makes the X11 display server report two things Qt already knows: a new place in
// the stacking order (the window is raised) with the same position and size, and the window state Qt itself has
// just written. Qt answers each report with a round trip to the server, and with many labels shown at once those
// round trips hold the event loop for many milliseconds. From this call on, such reports about `window` are dropped
// before Qt sees them; a report of a new position or size, or one the window manager sends, still reaches Qt.
// Does nothing on other window systems.
void dropRedundantReports(QWindow *window);

} // namespace QuilletKit::OverlayWindowEvents
