#pragma once

#include <QtGlobal>

namespace QuilletKit {

// The label sizes that depend on the operating system: on major version 27 the label is flatter and lies over
// the bottom strip of the thumbnail; on every other version, earlier or later, it hangs directly below it.
// Chosen once by the composition root from the running system's version and handed in as a value, so that
// nothing reads the version from a global and both families can be laid out in one process.
struct OverlayLayoutMetrics
{
    // Inset of the text above and below.
    qreal verticalPadding = 6;
    // Height of the name text.
    qreal rowHeight = 28;
    // rowHeight + 2 × verticalPadding.
    qreal panelHeight = 40;
    // How far the panel rises over the thumbnail's bottom edge.
    qreal bottomAnchorOverlap = 0;

    static constexpr OverlayLayoutMetrics forOperatingSystemMajorVersion(int majorVersion)
    {
        if (majorVersion == 27) {
            return {2, 23, 27, 27};
        }
        return {6, 28, 40, 0};
    }

    friend bool operator==(const OverlayLayoutMetrics &, const OverlayLayoutMetrics &) = default;
};

} // namespace QuilletKit
