#pragma once

#include <QFont>

namespace Corvane {

// The inspector kit's layout constants and its two text fonts. Lengths are in points.
struct InspectorStyle
{
    InspectorStyle() = delete;

    static constexpr double trayWidth = 340;
    static constexpr double padding = 14;
    static constexpr double spacing = 8;
    static constexpr double fieldRadius = 6;
    static constexpr double rowRadius = 8;
    static constexpr double cardRadius = 10;

    // The system font at 12 points; made once, on first use from any thread, and the same object ever after.
    static const QFont &body();
    // The system font at 11.5 points; made once, like body().
    static const QFont &secondary();
};

} // namespace Corvane
