/*
 * Computes where Mission Control's parts sit on each display of a Scenario. compute flips every
 * display frame into y-down coordinates against the first display, and displayLayout then places
 * the thumbnail row, add button, window area and window grid. When a preview is given, compute
 * finally slides one display's thumbnails by half a thumbnail. dropZone and dropZoneAt read a
 * layout's thumbnails and add button to find the strips beside each row; callers use a layout
 * without preview so the zones do not move.
 */
#include "PlatformHost/MissionControlLayout.h"

#include "PlatformHost/Geometry.h"
#include "PlatformHost/Scenario.h"

#include <algorithm>
#include <cmath>

namespace PlatformHost {

namespace {

// Gap between thumbnails as a fraction of a thumbnail's width.
constexpr qreal gapRatio = 0.12;
// Space above and below the thumbnail row inside the spaces bar.
constexpr qreal barPadding = 24;
constexpr qreal addButtonSide = 40;

QList<MissionControlLayout::WindowPreview> windowGrid(const QList<HostWindow> &windows, const QRectF &area)
{
    QList<MissionControlLayout::WindowPreview> previews;
    if (windows.isEmpty() || area.isEmpty()) {
        return previews;
    }
    const int count = int(windows.size());
    // A near-square grid: 5 windows give ceil(sqrt 5) = 3 columns and (5 + 2) / 3 = 2 rows.
    const int columns = int(std::ceil(std::sqrt(qreal(count))));
    const int rows = (count + columns - 1) / columns;
    const qreal cellWidth = area.width() / columns;
    const qreal cellHeight = area.height() / rows;
    for (int i = 0; i < count; ++i) {
        const QSizeF size = windows.at(i).size;
        // Windows are never enlarged and fill at most 85% of a cell; a 1000x800 window in a
        // 400x300 cell scales by min(1, 0.34, 0.31875) to 319x255.
        const qreal scale = std::min(
            {1.0, 0.85 * cellWidth / std::max(1.0, size.width()), 0.85 * cellHeight / std::max(1.0, size.height())});
        const QSizeF shown(std::round(size.width() * scale), std::round(size.height() * scale));
        const QPointF cellOrigin(area.x() + (i % columns) * cellWidth, area.y() + (i / columns) * cellHeight);
        // Centred in its cell and rounded to whole pixels.
        const QPointF origin(std::round(cellOrigin.x() + (cellWidth - shown.width()) / 2),
                             std::round(cellOrigin.y() + (cellHeight - shown.height()) / 2));
        previews.append(MissionControlLayout::WindowPreview{windows.at(i).wid, QRectF(origin, shown)});
    }
    return previews;
}

MissionControlLayout::DisplayLayout displayLayout(const HostDisplay &display, qreal primaryTop)
{
    MissionControlLayout::DisplayLayout layout;
    const QRectF d = flipped(display.frame, primaryTop);
    layout.display = d;
    // A zero-sized display or one with no Spaces keeps only its frame: no thumbnails, so its drop
    // zones are empty and every press on it is backdrop.
    if (d.width() <= 0 || d.height() <= 0 || display.spaces.isEmpty()) {
        return layout;
    }
    const int count = int(display.spaces.size());
    // For a 1920-wide display with 4 Spaces: edge = max(64, 58) = 64, fitted = 1792 / 4.36 ≈ 411,
    // width = floor(min(274.3, 411)) = 274, gap = 33, row = 1195, left = x + 363.
    const qreal edge = std::max(64.0, std::round(d.width() * 0.03));
    const qreal fitted = (d.width() - 2 * edge) / (count + (count - 1) * gapRatio);
    // A thumbnailWidth from the scenario is used as given, so its row may not fit; every width is
    // at least 1.
    const qreal width = std::max(1.0, std::floor(display.thumbnailWidth.value_or(std::min(d.width() / 7, fitted))));
    const qreal gap = std::round(width * gapRatio);
    // Thumbnails keep the display's aspect ratio.
    const qreal height = std::max(1.0, std::round(width * d.height() / d.width()));
    const qreal rowWidth = count * width + (count - 1) * gap;
    const qreal rowTop = d.y() + barPadding;
    // A row that fits is centred; a wider one starts at the left margin and its list frame is cut
    // off at the right margin.
    const qreal rowLeft =
        rowWidth <= d.width() - 2 * edge ? d.x() + std::round((d.width() - rowWidth) / 2) : d.x() + edge;

    layout.spacesBar = QRectF(d.x(), d.y(), d.width(), height + 2 * barPadding);
    layout.list = QRectF(rowLeft, rowTop, std::min(rowWidth, d.x() + d.width() - edge - rowLeft), height);
    // The add button is centred in the right margin and on the row's height.
    layout.addButton = QRectF(d.x() + d.width() - edge + std::round((edge - addButtonSide) / 2),
                              rowTop + std::round((height - addButtonSide) / 2), addButtonSide, addButtonSide);
    for (int i = 0; i < display.spaces.size(); ++i) {
        layout.thumbnails.append(
            MissionControlLayout::Thumbnail{i, QRectF(rowLeft + i * (width + gap), rowTop, width, height)});
    }
    // Windows take the space from 32 below the bar to 48 above the display's bottom, never a
    // negative height.
    const qreal areaTop = layout.spacesBar.y() + layout.spacesBar.height() + 32;
    layout.windowArea =
        QRectF(d.x() + edge, areaTop, d.width() - 2 * edge, std::max(0.0, d.y() + d.height() - 48 - areaTop));
    // Only the current Space's windows are laid out; an out-of-range current Space leaves none.
    if (display.currentSpace >= 0 && display.currentSpace < display.spaces.size()) {
        layout.windows = windowGrid(display.spaces.at(display.currentSpace).windows, layout.windowArea);
    }
    return layout;
}

} // namespace

MissionControlLayout MissionControlLayout::compute(const Scenario &scenario,
                                                   const std::optional<InsertionPreview> &preview)
{
    MissionControlLayout layout;
    if (scenario.displays.isEmpty()) {
        return layout;
    }
    const QRectF &first = scenario.displays.first().frame;
    // Every display is flipped against this same value, so all share the first display's
    // reference.
    const qreal primaryTop = first.y() + first.height();
    for (const HostDisplay &display : scenario.displays) {
        layout.displays.append(displayLayout(display, primaryTop));
    }
    // A preview for a display that does not exist is ignored.
    if (preview && preview->displayIndex >= 0 && preview->displayIndex < layout.displays.size()) {
        QList<Thumbnail> &thumbnails = layout.displays[preview->displayIndex].thumbnails;
        // Side Left moves the row right, opening room on the left; Right moves it left.
        const qreal shift = thumbnails.isEmpty() ? 0 : std::round(thumbnails.first().frame.width() / 2);
        for (Thumbnail &thumbnail : thumbnails) {
            thumbnail.frame.translate(preview->side == InsertionPreview::Side::Left ? shift : -shift, 0);
        }
    }
    return layout;
}

std::optional<InsertionPreview> MissionControlLayout::dropZoneAt(const QPointF &point) const
{
    // Displays in order, left zone before right; the first zone holding the point wins.
    for (int d = 0; d < displays.size(); ++d) {
        for (const InsertionPreview::Side side : {InsertionPreview::Side::Left, InsertionPreview::Side::Right}) {
            const InsertionPreview zone{d, side};
            if (dropZone(zone).contains(point)) {
                return zone;
            }
        }
    }
    return std::nullopt;
}

QRectF MissionControlLayout::dropZone(const InsertionPreview &zone) const
{
    // An empty rect holds no point, so a missing display or row has no zones.
    if (zone.displayIndex < 0 || zone.displayIndex >= displays.size()) {
        return QRectF();
    }
    const DisplayLayout &display = displays.at(zone.displayIndex);
    if (display.thumbnails.isEmpty()) {
        return QRectF();
    }
    const QRectF first = display.thumbnails.first().frame;
    const QRectF last = display.thumbnails.last().frame;
    // The left zone runs from the display's edge to the first thumbnail, the right one from the
    // last thumbnail to the add button; a row reaching the button leaves the right zone zero wide.
    const qreal left = zone.side == InsertionPreview::Side::Left ? display.display.left() : last.right();
    const qreal right = zone.side == InsertionPreview::Side::Left ? first.left() : display.addButton.left();
    return QRectF(left, first.top(), std::max(0.0, right - left), first.height());
}

} // namespace PlatformHost
