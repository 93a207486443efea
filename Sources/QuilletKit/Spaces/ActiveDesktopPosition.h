#pragma once

#include <QString>

namespace QuilletKit {

// The current desktop on the display that holds the active menu bar.
struct ActiveDesktopPosition
{
    // As the window server reports the display.
    QString displayIdentifier;
    // The current Space's 0-based place among the display's Spaces, full-screen Spaces counted.
    int localOrder = 0;
    int desktopCount = 0;

    friend bool operator==(const ActiveDesktopPosition &, const ActiveDesktopPosition &) = default;
};

} // namespace QuilletKit
