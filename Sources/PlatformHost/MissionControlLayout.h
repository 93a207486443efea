#pragma once

#include <QList>
#include <QRectF>

namespace PlatformHost {

struct Scenario;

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

    static MissionControlLayout compute(const Scenario &scenario);
};

} // namespace PlatformHost
