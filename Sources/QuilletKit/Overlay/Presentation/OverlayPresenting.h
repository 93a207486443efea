#pragma once

#include "QuilletKit/Overlay/OverlayDesktopLayout.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace QuilletKit {

class OverlayCoordinator;

// The overlay's windows over Mission Control, as the visual coordinator and the pointer tap see them.
class OverlayPresenting
{
public:
    virtual ~OverlayPresenting() = default;

    // Shows the drop-target panel at that frame, or hides it when there is none.
    virtual void showNativeDropTarget(const std::optional<QRectF> &frame) = 0;
    virtual void hideAll() = 0;
    // Brings the windows in line with the coordinator's state and the layouts built from it. The layouts carry
    // distinct desktop ids.
    virtual void syncOverlay(OverlayCoordinator &coordinator, const QList<OverlayDesktopLayout> &layouts) = 0;
};

} // namespace QuilletKit
