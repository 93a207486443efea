#pragma once

#include "QuilletKit/DesktopIdentity/DesktopDisplayPosition.h"
#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/Platform/ValueHashing.h"

#include <QRectF>

#include <optional>

namespace QuilletKit {

// One desktop thumbnail armed in the pointer tap for drags; the frame is the thumbnail's, in AppKit screen
// coordinates.
struct OverlayDesktopRegion
{
    DesktopIdentity identity;
    QRectF frame;
    std::optional<DesktopDisplayPosition> displayPosition;

    // The frame compares exactly.
    friend bool operator==(const OverlayDesktopRegion &a, const OverlayDesktopRegion &b)
    {
        return a.identity == b.identity && exactlyEqual(a.frame, b.frame) && a.displayPosition == b.displayPosition;
    }
};

} // namespace QuilletKit
