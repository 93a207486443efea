/*
 * Works out drop zones beside a display's thumbnail row and tells when the row has slid by about
 * half a tile. Both methods read only the struct's own fields and use fixed tolerances in points.
 */
#include "QuilletKit/MissionControl/MissionControlNativeDropStrip.h"

#include "QuilletKit/Platform/ScreenGeometry.h"

#include <algorithm>
#include <cmath>

namespace QuilletKit {

namespace {

constexpr qreal zoneGap = 8;
constexpr qreal edgeTrim = 16;
constexpr qreal minimumZoneWidth = 40;
constexpr qreal widthTolerance = 1;
constexpr qreal shiftTolerance = 14;

// Negative and not-a-number free space both leave no room.
qreal freeSpace(qreal space)
{
    return space > 0 ? space : 0;
}

} // namespace

std::optional<QRectF> MissionControlNativeDropStrip::target(const QPointF &point) const
{
    using namespace ScreenGeometry;
    if (tiles.isEmpty()) {
        return std::nullopt;
    }
    // The row spans from the smallest left edge to the largest right edge of all tiles. The zone
    // width cap, height and vertical place come from the first tile only.
    qreal rowMinX = minX(tiles.first());
    qreal rowMaxX = maxX(tiles.first());
    for (const QRectF &tile : tiles) {
        rowMinX = std::min(rowMinX, minX(tile));
        rowMaxX = std::max(rowMaxX, maxX(tile));
    }
    const QRectF &reference = tiles.first();
    const qreal tileWidth = reference.width();
    const qreal tileMinY = minY(reference);
    const qreal tileHeight = reference.height();

    // For example, with the screen at x 0 to 1440, the row at 400 to 1040 and tiles 200 wide, the
    // left free space is 384, capped to 200, giving a zone from 192 to 392. On the right the free
    // space is also 384, giving a zone from 1048 to 1248.
    const qreal leftFree = freeSpace(rowMinX - minX(screen) - edgeTrim);
    const qreal rightFree = freeSpace(maxX(screen) - rowMaxX - edgeTrim);
    const qreal leftWidth = leftFree < tileWidth ? leftFree : tileWidth;
    const qreal rightWidth = rightFree < tileWidth ? rightFree : tileWidth;

    const QRectF leftZone(rowMinX - leftWidth - zoneGap, tileMinY, leftWidth, tileHeight);
    const QRectF rightZone(rowMaxX + zoneGap, tileMinY, rightWidth, tileHeight);
    for (const QRectF &zone : {leftZone, rightZone}) {
        // A zone narrower than 40, such as one cut to 30 of free space, is never offered.
        if (zone.width() >= minimumZoneWidth && containsPoint(zone, point)) {
            return zone;
        }
    }
    return std::nullopt;
}

bool MissionControlNativeDropStrip::hasInsertionPreview(const MissionControlNativeDropStrip &baseline) const
{
    using namespace ScreenGeometry;
    if (displayIdentifier != baseline.displayIdentifier) {
        return false;
    }
    if (tiles.isEmpty() || tiles.size() != baseline.tiles.size()) {
        return false;
    }
    const qreal width = tiles.first().width();
    // Written as a negated comparison so that a not-a-number width fails.
    if (!(std::abs(width - baseline.tiles.first().width()) < widthTolerance)) {
        return false;
    }
    const qreal shift = std::abs(minX(tiles.first()) - minX(baseline.tiles.first()));
    // The direction of the move does not count. For example, with width 200, a move from x 100 to
    // 195 is a shift of 95, and |95 - 100| = 5 is under 14, so it is a preview; a shift of 120
    // gives 20 and is not.
    return std::abs(shift - width / 2) < shiftTolerance;
}

} // namespace QuilletKit
