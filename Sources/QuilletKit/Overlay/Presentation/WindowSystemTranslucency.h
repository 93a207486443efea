#pragma once

namespace QuilletKit {

// Whether the window system shows translucent windows as such. On X11 that takes a running compositing manager
// (the owner of the "_NET_WM_CM_S0" selection); without one the transparent parts of a window show black. Wayland
// always composites; the offscreen platform paints into images with alpha.
namespace WindowSystemTranslucency {

bool isAvailable();

} // namespace WindowSystemTranslucency

} // namespace QuilletKit
