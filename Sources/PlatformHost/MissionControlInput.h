#pragma once

#include "PlatformHost/Event.h"
#include "PlatformHost/MissionControlLayout.h"

#include "Concurrency/Scheduler.h"

#include <QPointF>

#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// The stand-in Mission Control's answer to the events that reach it while it is open:
// - a click on a thumbnail switches its display to that Space and closes Mission Control; a click on the add button
//   adds a desktop; a click on the empty backdrop closes Mission Control;
// - Escape closes it;
// - a window preview dragged beside a display's row of thumbnails shows, after the preview delay, the insertion
//   preview (the row slides aside by half a thumbnail); released there while the preview shows, the window goes to
//   a new desktop at the end of that row. Released over a thumbnail it moves to that Space; anywhere else, or before
//   the preview showed, it stays where it was.
// Main thread.
class MissionControlInput
{
public:
    explicit MissionControlInput(SimulatedDesktop &desktop);
    ~MissionControlInput();

    MissionControlInput(const MissionControlInput &) = delete;
    MissionControlInput &operator=(const MissionControlInput &) = delete;

    Concurrency::Duration insertionPreviewDelay() const { return m_previewDelay; }
    void setInsertionPreviewDelay(Concurrency::Duration delay) { m_previewDelay = delay; }

    void handleMouse(const Event &event);
    void handleKey(const Event &event);
    // Mission Control closed: whatever was pressed or dragged is let go.
    void reset();

private:
    struct Press
    {
        enum class Kind {
            Thumbnail,
            AddButton,
            Window,
            Backdrop,
        };
        Kind kind = Kind::Backdrop;
        int displayIndex = 0;
        int spaceIndex = 0;
        quint32 wid = 0;
    };

    std::optional<Press> pressAt(const QPointF &point) const;
    void dragWindowTo(const QPointF &point);
    void release(const QPointF &point);
    void setHeldZone(const std::optional<InsertionPreview> &zone);

    SimulatedDesktop &m_desktop;
    Concurrency::Duration m_previewDelay = std::chrono::milliseconds(300);
    std::optional<Press> m_press;
    // The drop zone a dragged window is held in, and whether its preview shows yet.
    std::optional<InsertionPreview> m_heldZone;
    Concurrency::TaskHandle m_previewTimer;
};

} // namespace PlatformHost
