#pragma once

#include "QuilletKit/DesktopIdentity/DesktopDisplayPosition.h"
#include "QuilletKit/DesktopIdentity/DesktopName.h"

#include <QString>

#include <optional>

namespace QuilletKit {

// The stored record of one desktop. The store keeps at most one record per `axHashText`, and readers rely on it.
struct AXOverlayRecordSnapshot
{
    QString axHashText;
    std::optional<DesktopName> customName;
    QString paletteSlotID;
    // Wall-clock seconds since 1970: when the desktop was last seen in the strip or last edited.
    double lastSeenAt = 0.0;
    std::optional<int> lastKnownVisibleOrder;
    std::optional<DesktopDisplayPosition> displayPosition;

    friend bool operator==(const AXOverlayRecordSnapshot &, const AXOverlayRecordSnapshot &) = default;
};

size_t qHash(const AXOverlayRecordSnapshot &record, size_t seed = 0);

} // namespace QuilletKit
