#pragma once

#include "QuilletKit/Permissions/OverlayAvailability.h"

#include <QString>

#include <optional>

namespace QuilletKit {

// What one refresh tells the runtime to publish.
struct AppRuntimeRefreshResult
{
    OverlayAvailability overlayAvailability;
    // The last known number of desktops; none before the first successful strip reading.
    std::optional<qint64> currentDesktopCount;
    QString latestRuntimeStatus;

    friend bool operator==(const AppRuntimeRefreshResult &, const AppRuntimeRefreshResult &) = default;
};

} // namespace QuilletKit
