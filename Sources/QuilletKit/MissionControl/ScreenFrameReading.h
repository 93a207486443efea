#pragma once

#include <QList>
#include <QRectF>

namespace QuilletKit {

// The frames of the displays, in the operating system's screen order (the first carries the menu bar), in the
// design's screen coordinates. A screen that cannot be identified is left out of both lists.
class ScreenFrameReading
{
public:
    virtual ~ScreenFrameReading() = default;

    // Each screen's area without the menu bar and the Dock.
    virtual QList<QRectF> screenFrames() const = 0;
    virtual QList<QRectF> fullScreenFrames() const = 0;
};

} // namespace QuilletKit
