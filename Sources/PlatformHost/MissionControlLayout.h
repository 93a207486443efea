#pragma once

#include <QList>
#include <QRectF>

#include <optional>

namespace PlatformHost {

struct Scenario;

// Mission Control slides a display's thumbnails aside by half a thumbnail while a window is held beside the row,
// to show where a new desktop would go: to the right for a window left of the row, to the left for one right of it.
struct InsertionPreview
{
    enum class Side {
        Left,
        Right,
    };

    int displayIndex = 0;
    Side side = Side::Right;

    friend bool operator==(const InsertionPreview &, const InsertionPreview &) = default;
};

// Where Mission Control draws its parts on each display, in accessibility coordinates (top-left of the first
// display, y down): a bar of Space thumbnails across the top (centred; a row too wide for the display starts at the
// left edge and runs past the list's frame), an add button at the bar's right end, and the current Space's windows
// as previews in a grid below. Pure geometry; the tree and any drawing take their frames from here.
struct MissionControlLayout
{
    struct Thumbnail
    {
        int spaceIndex = 0;
        QRectF frame;
    };
    struct WindowPreview
    {
        quint32 wid = 0;
        QRectF frame;
    };
    struct DisplayLayout
    {
        QRectF display;
        QRectF spacesBar;
        QRectF list;
        QRectF addButton;
        QRectF windowArea;
        QList<Thumbnail> thumbnails;
        QList<WindowPreview> windows;
    };

    QList<DisplayLayout> displays;

    static MissionControlLayout compute(const Scenario &scenario,
                                        const std::optional<InsertionPreview> &preview = std::nullopt);
    // Where a window held beside a display's row asks for a new desktop: between the display's edge and the row on
    // the left, between the row and the add button on the right, as high as the thumbnails. Taken from a layout
    // without preview, so that the zones stay put while the row slides.
    std::optional<InsertionPreview> dropZoneAt(const QPointF &point) const;
    QRectF dropZone(const InsertionPreview &zone) const;
};

} // namespace PlatformHost
