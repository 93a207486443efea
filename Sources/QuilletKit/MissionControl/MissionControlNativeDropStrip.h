#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace QuilletKit {

// One display's row of desktop thumbnails in Mission Control, reduced to geometry, for the window-drop assist: the
// drop zones just left and right of the row, and whether the row has slid aside the way Mission Control previews
// the insertion of a desktop. Screen coordinates, y up.
struct MissionControlNativeDropStrip
{
    QString displayIdentifier;
    // The display's full frame.
    QRectF screen;
    // Thumbnail frames sorted by minimum x.
    QList<QRectF> tiles;

    // The drop zone that contains `point`: one tile wide at most, level with the first tile, 8 pt from the row,
    // within the free space to the screen edge less 16 pt, and never narrower than 40 pt. The left zone is asked first.
    std::optional<QRectF> target(const QPointF &point) const;
    // Same display, same tile count, first tiles of the same width, and the first tile moved by about half a tile
    // against `baseline` (an earlier reading).
    bool hasInsertionPreview(const MissionControlNativeDropStrip &baseline) const;

    bool operator==(const MissionControlNativeDropStrip &) const = default;
};

} // namespace QuilletKit
