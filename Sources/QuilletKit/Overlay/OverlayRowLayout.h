#pragma once

#include <QtGlobal>

namespace QuilletKit {

// The overlay label's fixed sizes, in points. The sizes that differ between operating-system versions live in
// OverlayLayoutMetrics.
namespace OverlayRowLayout {

// The text ends this far before the edit toggle's column.
inline constexpr qreal controlSpacing = 16;
inline constexpr qreal iconWidth = 40;
inline constexpr qreal colorTrayHeight = 40;
inline constexpr qreal colorTrayWidth = 276;
// Between the label panel and the colour tray below it.
inline constexpr qreal colorTrayGap = 6;
inline constexpr qreal colorSwatchSize = 24;
inline constexpr qreal colorSwatchSpacing = 4;
inline constexpr qreal editToggleDiameter = 16;
// The edit toggle's column, which is also its click region.
inline constexpr qreal editToggleHitWidth = 20;
// Inset of the text from the panel's left edge and of the toggle column from its right edge.
inline constexpr qreal horizontalPadding = 12;
// A label panel is at most this wide, and stays this far inside the thumbnail's left and right edges.
inline constexpr qreal maximumPanelWidth = 240;
inline constexpr qreal thumbnailSideInset = 4;
inline constexpr qreal minimumPanelWidth = 64;

} // namespace OverlayRowLayout
} // namespace QuilletKit
