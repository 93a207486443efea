#pragma once

#include "QuilletKit/MissionControl/MissionControlNativeDropStrip.h"
#include "QuilletKit/Overlay/Editing/QuartzEvent.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>
#include <variant>

namespace QuilletKit {

// Assists dropping a window beside a display's row of desktop thumbnails in Mission Control, which makes it a new
// desktop. It follows a left-button drag that began on a window; when the button is released in a drop zone before
// Mission Control shows its insertion preview, it swallows the release and keeps a copy, shows the zone and has a
// drag posted at the release point, then lets the kept release through as soon as a reading of the row shows the
// preview. Without a preview within 2 seconds, or when anything interrupts, the kept release is posted where the
// drag began instead, which abandons the drop: a held release is never lost.
//
// A pure state machine: it reads nothing but its arguments and posts nothing itself. The pointer interception owns
// it, feeds it the tapped events and fresh readings of the rows, and carries out each output. Points and strips are
// in the design's screen coordinates; the drag's origin and every emission location are raw event locations; `now`
// is seconds of monotonic time.
class MissionControlNativeDropController
{
public:
    // Makes a copy of an event to hold or post; none when the copy cannot be made.
    using EventCopier = std::function<std::optional<QuartzEvent>(const QuartzEvent &event)>;

    struct Emission
    {
        QuartzEvent event;
        // The poster sets the event's location and type to these before posting it.
        QPointF location;
        QuartzEventType type = QuartzEventType::null;

        friend bool operator==(const Emission &, const Emission &) = default;
    };

    // What the pointer interception does after each call.
    struct Output
    {
        // Swallow the event being handled.
        bool intercept = false;
        // The drop target to show; none hides it.
        std::optional<QRectF> target;
        std::optional<Emission> emission;

        friend bool operator==(const Output &, const Output &) = default;
    };

    static constexpr qreal movementThreshold = 12;
    static constexpr double holdSeconds = 2.0;

    explicit MissionControlNativeDropController(EventCopier copier = {});

    Output handle(QuartzEventType type, const QuartzEvent &event, const QPointF &point, bool nativeWindowPickup,
                  const QList<MissionControlNativeDropStrip> &strips, double now);
    Output refresh(const QList<MissionControlNativeDropStrip> &strips, double now);
    Output cancel();

    bool isIdle() const { return std::holds_alternative<Idle>(m_state); }
    // The time by which the preview must appear, while a release is held.
    std::optional<double> holdDeadline() const;
    // "dragging", "holding" or "idle", for trace lines.
    QString phaseName() const;

private:
    struct Dragging
    {
        QPointF origin;
        QPointF point;
        bool moved = false;
        QList<MissionControlNativeDropStrip> baseline;
    };
    struct Holding
    {
        QuartzEvent release;
        QPointF origin;
        QPointF point;
        MissionControlNativeDropStrip baseline;
        double deadline = 0;
    };
    struct Idle
    {};

    Output release(const QuartzEvent &event, const QPointF &point, const QList<MissionControlNativeDropStrip> &strips,
                   double now);
    Output refreshDragging(Dragging dragging, const QList<MissionControlNativeDropStrip> &strips);
    Output refreshHolding(const Holding &holding, const QList<MissionControlNativeDropStrip> &strips, double now);

    EventCopier m_copier;
    std::variant<Dragging, Holding, Idle> m_state = Idle{};
};

} // namespace QuilletKit
