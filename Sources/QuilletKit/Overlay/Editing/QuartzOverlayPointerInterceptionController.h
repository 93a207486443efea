#pragma once

#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/MissionControl/MissionControlHitReader.h"
#include "QuilletKit/MissionControl/ScreenFrameReading.h"
#include "QuilletKit/Overlay/Editing/MissionControlNativeDropController.h"
#include "QuilletKit/Overlay/Editing/OverlayPointerInterceptionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayPointerQuartzAPI.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"

#include "Concurrency/Scheduler.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace Concurrency {
class BackgroundExecutor;
}

namespace QuilletKit {

// What the pointer tap was armed with and made of the events it saw, for inspection.
struct OverlayPointerOutputTracker
{
    QList<QList<OverlayInteractionRegion>> armedRegions;
    QList<QList<OverlayDesktopRegion>> armedDesktopRegions;
    // Disarms of an armed tap.
    int disarmCount = 0;
    // Every event the tap reported, before delivery.
    QList<OverlayPointerEvent> events;
    // The regions of each arm that changed what was armed.
    QList<QList<OverlayInteractionRegion>> distinctArmings;
};

// The events posted for the window-drop assist.
struct NativeDropEventOutputTracker
{
    struct Event
    {
        QuartzEventType type = QuartzEventType::null;
        QPointF location;
        friend bool operator==(const Event &, const Event &) = default;
    };
    QList<Event> events;
};

// Takes the clicks on the overlay's labels out of the session's event stream before Mission Control sees them. One
// active tap compares every left-button event with the regions it was armed with:
// - a click on a label's edit toggle, commit toggle or colour swatch is swallowed (press, drags and release) and
//   reported once, on the release;
// - a press on a desktop thumbnail passes on to Mission Control but is followed: released after moving 12 points
//   or more, its drop point is reported;
// - a click Mission Control would mishandle (on its background, beside an application window, or, from outside
//   every screen's visible frame, on the Dock) is swallowed and reported for repair; other clicks outside the
//   overlay pass and are reported;
// - it hosts the window-drop assist, shows its drop target and posts the events the assist asks for, marked so that
//   the tap lets them pass.
//
// Disarmed, it lets every event through at once. Everything but the reading of the thumbnail rows runs on the main
// thread, inside the tap's callback: the callback does only in-memory work, one hit test per mouse-down and the
// screen-frame reads.
class QuartzOverlayPointerInterceptionController final
    : public QObject
    , public OverlayPointerInterceptionControlling
{
    Q_OBJECT

public:
    // Written into the source user-data field of every event posted for the window-drop assist.
    // Shows the window-drop target at a frame (screen coordinates), or hides it: the overlay presenter's drop-target
    // panel.
    using NativeDropTargetDisplay = std::function<void(const std::optional<QRectF> &target)>;

    static constexpr qint64 syntheticEventMarker = 0x5175696C6C657401;
    static constexpr quint64 eventsOfInterest = 0x466;
    static constexpr qreal desktopDragThreshold = 12;
    static constexpr qreal repairReleaseTolerance = 2;

    // The scheduler and the executor must outlive the controller.
    QuartzOverlayPointerInterceptionController(std::shared_ptr<const ScreenFrameReading> screenFrameReader,
                                               DockMissionControlAccessibilitySnapshotReader nativeDropSnapshotReader,
                                               NativeDropTargetDisplay nativeDropPresenter,
                                               bool repairsEmptyDesktopClicks,
                                               MissionControlHitReader missionControlHitReader,
                                               ActiveDesktopReader spaceReader,
                                               std::shared_ptr<OverlayPointerQuartzAPI> quartzAPI,
                                               Concurrency::Scheduler &scheduler,
                                               Concurrency::BackgroundExecutor &executor, QObject *parent = nullptr);
    ~QuartzOverlayPointerInterceptionController() override;

    // Over fixed screen frames (visible and full alike) and an in-memory tap.
    static std::unique_ptr<QuartzOverlayPointerInterceptionController>
    create_null(QList<QRectF> screenFrames, DockMissionControlAccessibilitySnapshotReader nativeDropSnapshotReader,
                NativeDropTargetDisplay nativeDropPresenter, bool repairsEmptyDesktopClicks,
                MissionControlHitReader missionControlHitReader, ActiveDesktopReader spaceReader,
                Concurrency::Scheduler &scheduler, Concurrency::BackgroundExecutor &executor);

    void arm(const QList<OverlayInteractionRegion> &regions, const QList<OverlayDesktopRegion> &desktopRegions,
             WeakInterface<OverlayPointerInterceptionDelegate> delegate, DebugLog onDebugLog) override;
    void configureWorkarounds(const QSet<MissionControlWorkaround> &workarounds) override;
    void refreshNativeDrop(std::function<void()> done) override;
    void disarm() override;

    bool isArmed() const { return m_lastArmedSnapshot.has_value(); }

    // Both record from the first call on.
    std::shared_ptr<const OverlayPointerOutputTracker> track_pointerOutput();
    std::shared_ptr<const NativeDropEventOutputTracker> track_nativeDropEvents();
    // Runs the tap's handler on an event that came through no tap; answers what the tap would let through.
    std::optional<QuartzEvent> simulate_pointerEvent(QuartzEventType type, const QuartzEvent &event);

private:
    struct EmptyDesktopClickPolicy
    {
        bool isEnabled = false;
        bool repairsDockAppOpening = false;
    };
    struct ArmedPointerSnapshot
    {
        QList<OverlayInteractionRegion> regions;
        QList<OverlayDesktopRegion> desktopRegions;
        friend bool operator==(const ArmedPointerSnapshot &, const ArmedPointerSnapshot &) = default;
    };
    struct PendingDesktopDrag
    {
        DesktopIdentity identity;
        QPointF startPoint;
        bool moved = false;
    };
    struct PointerInterception
    {
        bool shouldIntercept = false;
        std::optional<OverlayPointerEvent> event;
    };

    std::optional<QuartzEvent> handleEvent(QuartzEventType type, const QuartzEvent &event,
                                           std::optional<QuartzEventTapProxy> proxy);
    // Answers whether the event is swallowed; none when the drop assist leaves it to the classification.
    std::optional<bool> handleNativeDrop(QuartzEventType type, const QuartzEvent &event,
                                         const std::optional<MissionControlHitAttributes> &hit,
                                         std::optional<QuartzEventTapProxy> proxy);
    PointerInterception processPointerEvent(QuartzEventType type, const QPointF &location, const QPointF &rawLocation,
                                            const std::optional<MissionControlHitAttributes> &hit);
    PointerInterception processMouseDown(const QPointF &location, const QPointF &rawLocation,
                                         const std::optional<MissionControlHitAttributes> &hit);
    std::optional<OverlayPointerEvent> processDesktopDragEvent(QuartzEventType type, const QPointF &location);
    std::optional<QPointF> firstDesktopLocation(const QPointF &point) const;
    const OverlayInteractionRegion *regionContaining(const QPointF &location) const;
    void applyNativeDrop(const MissionControlNativeDropController::Output &output,
                         std::optional<QuartzEventTapProxy> proxy);
    void scheduleHoldDeadlineCheck();
    void installTapIfNeeded();
    QPointF appKitLocation(const QPointF &rawLocation) const;
    double uptimeSeconds() const;
    QString nearestRenameText(const QPointF &point, const QString &separator) const;
    QString nearestDesktopText(const QPointF &point) const;
    void trace(const QString &line) const;

    std::shared_ptr<const ScreenFrameReading> m_screenFrameReader;
    std::shared_ptr<OverlayPointerQuartzAPI> m_quartzAPI;
    EmptyDesktopClickPolicy m_emptyDesktopClickPolicy;
    DockMissionControlAccessibilitySnapshotReader m_nativeDropSnapshotReader;
    NativeDropTargetDisplay m_nativeDropPresenter;
    MissionControlNativeDropController m_nativeDrop;
    bool m_nativeDropEnabled = false;
    QList<MissionControlNativeDropStrip> m_nativeStrips;
    int m_nativeReadRevision = 0;
    bool m_nativeReadInFlight = false;
    std::shared_ptr<NativeDropEventOutputTracker> m_nativeEventOutput;
    MissionControlHitReader m_missionControlHitReader;
    ActiveDesktopReader m_spaceReader;
    std::unique_ptr<QuartzEventTap> m_eventTap;
    QList<OverlayInteractionRegion> m_regions;
    QList<OverlayDesktopRegion> m_desktopRegions;
    WeakInterface<OverlayPointerInterceptionDelegate> m_delegate;
    DebugLog m_onDebugLog;
    std::optional<OverlayInteractionRegion> m_pendingRenameClickCapture;
    std::optional<PendingDesktopDrag> m_pendingDesktopDrag;
    std::optional<QPointF> m_suppressedSystemUIClickLocation;
    std::optional<ArmedPointerSnapshot> m_lastArmedSnapshot;
    std::shared_ptr<OverlayPointerOutputTracker> m_outputTracker;
    Concurrency::Scheduler &m_scheduler;
    Concurrency::BackgroundExecutor &m_executor;
    // Releases a held window drop at its deadline even when no event or reading comes by then.
    Concurrency::TaskHandle m_holdDeadlineCheck;
};

} // namespace QuilletKit
