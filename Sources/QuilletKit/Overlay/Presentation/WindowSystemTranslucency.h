#pragma once

class QRegion;
class QWindow;

namespace QuilletKit {

// Whether the window system shows translucent windows as such, and the window shape to use where it does not. On
// X11 translucency takes a running compositing manager (the owner of the "_NET_WM_CM_S0" selection); without one
// the transparent parts of a window show black. Wayland always composites; the offscreen platform paints into
// images with alpha.
namespace WindowSystemTranslucency {

bool isAvailable();
// Clips the native window to `region` (window coordinates) on X11, where the toolkit's own window masks do not
// reach the server in this Qt version; elsewhere does nothing. Answers whether the shape was set.
bool applyShape(QWindow *window, const QRegion &region);
// Takes the shape set by applyShape() away: the whole window shows, as a new one does.
void clearShape(QWindow *window);

} // namespace WindowSystemTranslucency

} // namespace QuilletKit
