#include "QuilletKit/Overlay/Editing/QuartzOverlayPointerInterceptionController.h"

#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"
#include "QuilletKit/Platform/ScreenGeometry.h"

#include "Concurrency/BackgroundExecutor.h"

#include <QThread>

#include <cmath>

namespace QuilletKit {

namespace {

using namespace ScreenGeometry;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A coordinate as trace lines write it: truncated toward zero.
QString coordinate(qreal value)
{
    return QString::number(qint64(value));
}

QString pointText(const QPointF &point)
{
    return coordinate(point.x()) + QLatin1Char(',') + coordinate(point.y());
}

QString rectText(const std::optional<QRectF> &rect)
{
    if (!rect) {
        return QStringLiteral("nil");
    }
    return coordinate(rect->x()) + QLatin1Char(',') + coordinate(rect->y()) + QLatin1Char(',') +
           coordinate(rect->width()) + QLatin1Char(',') + coordinate(rect->height());
}

// The signed distance from a point to a span: 0 within it, else the point's coordinate less the nearer edge.
qreal offsetFrom(qreal value, qreal low, qreal high)
{
    if (value < low) {
        return value - low;
    }
    if (value > high) {
        return value - high;
    }
    return 0;
}

QPointF offsetFrom(const QPointF &point, const QRectF &frame)
{
    return {offsetFrom(point.x(), minX(frame), maxX(frame)), offsetFrom(point.y(), minY(frame), maxY(frame))};
}

qreal distance(const QPointF &offset)
{
    return std::hypot(offset.x(), offset.y());
}

// The element of `items` whose frame is nearest to the point (the first of equals), with its offset.
template<typename Item>
std::optional<std::pair<const Item *, QPointF>> nearest(const QList<Item> &items, const QPointF &point)
{
    std::optional<std::pair<const Item *, QPointF>> best;
    for (const Item &item : items) {
        const QPointF offset = offsetFrom(point, item.frame);
        if (!best || distance(offset) < distance(best->second)) {
            best = std::pair<const Item *, QPointF>(&item, offset);
        }
    }
    return best;
}

// "none", or the nearest item's identity and offset, the parts joined by `separator`.
template<typename Item>
QString nearestText(const QList<Item> &items, const QPointF &point, const QString &separator)
{
    const auto found = nearest(items, point);
    if (!found) {
        return QStringLiteral("none");
    }
    return found->first->identity.rawValue() + separator + QStringLiteral("dx=") + coordinate(found->second.x()) +
           separator + QStringLiteral("dy=") + coordinate(found->second.y());
}

bool isButtonEvent(QuartzEventType type)
{
    return type == QuartzEventType::leftMouseDown || type == QuartzEventType::leftMouseUp ||
           type == QuartzEventType::leftMouseDragged;
}

} // namespace

QuartzOverlayPointerInterceptionController::QuartzOverlayPointerInterceptionController(
    std::shared_ptr<const ScreenFrameReading> screenFrameReader,
    DockMissionControlAccessibilitySnapshotReader nativeDropSnapshotReader, NativeDropTargetDisplay nativeDropPresenter,
    bool repairsEmptyDesktopClicks, MissionControlHitReader missionControlHitReader, ActiveDesktopReader spaceReader,
    std::shared_ptr<OverlayPointerQuartzAPI> quartzAPI, Concurrency::Scheduler &scheduler,
    Concurrency::BackgroundExecutor &executor, QObject *parent)
    : QObject(parent)
    , m_screenFrameReader(std::move(screenFrameReader))
    , m_quartzAPI(std::move(quartzAPI))
    , m_emptyDesktopClickPolicy{repairsEmptyDesktopClicks, repairsEmptyDesktopClicks}
    , m_nativeDropSnapshotReader(std::move(nativeDropSnapshotReader))
    , m_nativeDropPresenter(std::move(nativeDropPresenter))
    , m_nativeDrop([api = m_quartzAPI](const QuartzEvent &event) { return api->copyEvent(event); })
    , m_missionControlHitReader(std::move(missionControlHitReader))
    , m_spaceReader(std::move(spaceReader))
    , m_scheduler(scheduler)
    , m_executor(executor)
{
    Q_ASSERT(m_screenFrameReader && m_quartzAPI);
}

QuartzOverlayPointerInterceptionController::~QuartzOverlayPointerInterceptionController()
{
    m_holdDeadlineCheck.cancel();
}

std::unique_ptr<QuartzOverlayPointerInterceptionController> QuartzOverlayPointerInterceptionController::create_null(
    QList<QRectF> screenFrames, DockMissionControlAccessibilitySnapshotReader nativeDropSnapshotReader,
    NativeDropTargetDisplay nativeDropPresenter, bool repairsEmptyDesktopClicks,
    MissionControlHitReader missionControlHitReader, ActiveDesktopReader spaceReader, Concurrency::Scheduler &scheduler,
    Concurrency::BackgroundExecutor &executor)
{
    return std::make_unique<QuartzOverlayPointerInterceptionController>(
        std::make_shared<AppKitScreenFrameReader>(AppKitScreenFrameReader::create_null(std::move(screenFrames))),
        std::move(nativeDropSnapshotReader), std::move(nativeDropPresenter), repairsEmptyDesktopClicks,
        std::move(missionControlHitReader), std::move(spaceReader), std::make_shared<StubbedOverlayPointerQuartzAPI>(),
        scheduler, executor);
}

std::shared_ptr<const OverlayPointerOutputTracker> QuartzOverlayPointerInterceptionController::track_pointerOutput()
{
    if (!m_outputTracker) {
        m_outputTracker = std::make_shared<OverlayPointerOutputTracker>();
    }
    return m_outputTracker;
}

std::shared_ptr<const NativeDropEventOutputTracker> QuartzOverlayPointerInterceptionController::track_nativeDropEvents()
{
    if (!m_nativeEventOutput) {
        m_nativeEventOutput = std::make_shared<NativeDropEventOutputTracker>();
    }
    return m_nativeEventOutput;
}

std::optional<QuartzEvent> QuartzOverlayPointerInterceptionController::simulate_pointerEvent(QuartzEventType type,
                                                                                             const QuartzEvent &event)
{
    return handleEvent(type, event, std::nullopt);
}

void QuartzOverlayPointerInterceptionController::trace(const QString &line) const
{
    if (m_onDebugLog) {
        m_onDebugLog(line);
    }
}

double QuartzOverlayPointerInterceptionController::uptimeSeconds() const
{
    return std::chrono::duration<double>(m_scheduler.now().time_since_epoch()).count();
}

// Raw y flipped against the top of the first screen's visible frame, as the thumbnails' frames are.
QPointF QuartzOverlayPointerInterceptionController::appKitLocation(const QPointF &rawLocation) const
{
    const QList<QRectF> frames = m_screenFrameReader->screenFrames();
    if (frames.isEmpty()) {
        return rawLocation;
    }
    return {rawLocation.x(), maxY(frames.first()) - rawLocation.y()};
}

const OverlayInteractionRegion *
QuartzOverlayPointerInterceptionController::regionContaining(const QPointF &location) const
{
    for (const OverlayInteractionRegion &region : m_regions) {
        if (containsPoint(region.frame, location)) {
            return &region;
        }
    }
    return nullptr;
}

void QuartzOverlayPointerInterceptionController::installTapIfNeeded()
{
    // Re-enabling on every arm is also how a tap the system turned off comes back.
    if (m_eventTap) {
        m_quartzAPI->enable(*m_eventTap);
        return;
    }
    m_eventTap = m_quartzAPI->createEventTap(
        eventsOfInterest, [this](QuartzEventTapProxy proxy, QuartzEventType type, const QuartzEvent &event) {
            return handleEvent(type, event, proxy);
        });
    if (!m_eventTap) {
        trace(QStringLiteral("[pointer] tap install failed"));
        return;
    }
    m_quartzAPI->enable(*m_eventTap);
    trace(QStringLiteral("[pointer] tap installed"));
}

void QuartzOverlayPointerInterceptionController::arm(const QList<OverlayInteractionRegion> &regions,
                                                     const QList<OverlayDesktopRegion> &desktopRegions,
                                                     WeakInterface<OverlayPointerInterceptionDelegate> delegate,
                                                     DebugLog onDebugLog)
{
    ArmedPointerSnapshot snapshot{regions, desktopRegions};
    const bool changed = m_lastArmedSnapshot != snapshot;
    // A press already captured keeps its region: its release still reports it.
    m_regions = regions;
    m_desktopRegions = desktopRegions;
    m_delegate = delegate;
    m_onDebugLog = std::move(onDebugLog);
    m_lastArmedSnapshot = std::move(snapshot);
    if (m_outputTracker) {
        m_outputTracker->armedRegions.append(regions);
        m_outputTracker->armedDesktopRegions.append(desktopRegions);
    }
    if (changed) {
        if (m_outputTracker) {
            m_outputTracker->distinctArmings.append(regions);
        }
        trace(QStringLiteral("[pointer] armed rename=") + QString::number(regions.size()) +
              QStringLiteral(" desktop=") + QString::number(desktopRegions.size()));
    }
    installTapIfNeeded();
}

void QuartzOverlayPointerInterceptionController::disarm()
{
    ++m_nativeReadRevision;
    m_nativeStrips.clear();
    applyNativeDrop(m_nativeDrop.cancel(), std::nullopt);

    const bool wasArmed = isArmed();
    const DebugLog log = std::exchange(m_onDebugLog, DebugLog());
    m_regions.clear();
    m_desktopRegions.clear();
    m_delegate = {};
    m_pendingRenameClickCapture.reset();
    m_pendingDesktopDrag.reset();
    m_suppressedSystemUIClickLocation.reset();
    m_lastArmedSnapshot.reset();
    // The tap stays installed and enabled; disarmed, it lets everything through at once.
    if (wasArmed) {
        if (m_outputTracker) {
            ++m_outputTracker->disarmCount;
        }
        if (log) {
            log(QStringLiteral("[pointer] disarmed"));
        }
    }
}

void QuartzOverlayPointerInterceptionController::configureWorkarounds(const QSet<MissionControlWorkaround> &workarounds)
{
    m_emptyDesktopClickPolicy = {workarounds.contains(MissionControlWorkaround::emptyDesktopClick),
                                 workarounds.contains(MissionControlWorkaround::dockAppOpening)};
    m_suppressedSystemUIClickLocation.reset();
    if (workarounds.contains(MissionControlWorkaround::nativeDesktopDrop)) {
        m_nativeDropEnabled = true;
        return;
    }
    m_nativeDropEnabled = false;
    ++m_nativeReadRevision;
    applyNativeDrop(m_nativeDrop.cancel(), std::nullopt);
}

void QuartzOverlayPointerInterceptionController::refreshNativeDrop(std::function<void()> done)
{
    if (!m_nativeDropEnabled || !isArmed() || m_nativeReadInFlight) {
        if (done) {
            done();
        }
        return;
    }
    m_nativeReadInFlight = true;
    const int revision = m_nativeReadRevision;
    m_executor.run(
        this, [reader = m_nativeDropSnapshotReader] { return reader.nativeDropStrips(); },
        [this, revision, done = std::move(done)](QList<MissionControlNativeDropStrip> strips) {
            // A reading that outlived a disarm or the switch being turned off is stale, even if both came back.
            if (revision == m_nativeReadRevision && m_nativeDropEnabled && isArmed()) {
                m_nativeStrips = std::move(strips);
                if (!m_nativeDrop.isIdle()) {
                    applyNativeDrop(m_nativeDrop.refresh(m_nativeStrips, uptimeSeconds()), std::nullopt);
                }
            }
            m_nativeReadInFlight = false;
            if (done) {
                done();
            }
        });
}

void QuartzOverlayPointerInterceptionController::applyNativeDrop(
    const MissionControlNativeDropController::Output &output, std::optional<QuartzEventTapProxy> proxy)
{
    if (m_nativeDropPresenter) {
        m_nativeDropPresenter(output.target);
    }
    if (output.emission) {
        QuartzEvent event = output.emission->event;
        event.location = output.emission->location;
        event.type = output.emission->type;
        event.timestamp = quint64(m_scheduler.now().time_since_epoch().count());
        event.sourceUserData = syntheticEventMarker;
        m_quartzAPI->postPreservingPointer(event, proxy);
        if (m_nativeEventOutput) {
            m_nativeEventOutput->events.append({event.type, event.location});
        }
    }
    scheduleHoldDeadlineCheck();
}

void QuartzOverlayPointerInterceptionController::scheduleHoldDeadlineCheck()
{
    const std::optional<double> deadline = m_nativeDrop.holdDeadline();
    if (!deadline) {
        m_holdDeadlineCheck.cancel();
        return;
    }
    if (m_holdDeadlineCheck.isActive()) {
        return;
    }
    // Rounded up, so that the check never runs a hair before the deadline and finds it not yet passed.
    const double remaining = std::max(0.0, *deadline - uptimeSeconds());
    const auto delay = Concurrency::Duration(qint64(std::ceil(remaining * 1e9)));
    m_holdDeadlineCheck = m_scheduler.after(delay, [this] {
        if (!m_nativeDrop.isIdle()) {
            applyNativeDrop(m_nativeDrop.refresh(m_nativeStrips, uptimeSeconds()), std::nullopt);
        }
    });
}

std::optional<QuartzEvent>
QuartzOverlayPointerInterceptionController::handleEvent(QuartzEventType type, const QuartzEvent &event,
                                                        std::optional<QuartzEventTapProxy> proxy)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (event.sourceUserData == syntheticEventMarker) {
        return event;
    }
    // Disarmed, nothing is pending and nothing can be reported: no hit test, no work.
    if (!isArmed() && m_nativeDrop.isIdle()) {
        return event;
    }
    std::optional<MissionControlHitAttributes> hit;
    if (type == QuartzEventType::leftMouseDown) {
        hit = m_missionControlHitReader.hit(event.location);
    }
    if (const std::optional<bool> swallowed = handleNativeDrop(type, event, hit, proxy)) {
        return *swallowed ? std::nullopt : std::optional<QuartzEvent>(event);
    }
    if (!isButtonEvent(type)) {
        return event;
    }

    const PointerInterception result = processPointerEvent(type, appKitLocation(event.location), event.location, hit);
    if (result.event) {
        if (m_outputTracker) {
            m_outputTracker->events.append(*result.event);
        }
        if (OverlayPointerInterceptionDelegate *delegate = m_delegate.get()) {
            delegate->overlayPointerInterceptionDidReceive(*result.event);
        }
    }
    if (result.shouldIntercept) {
        return std::nullopt;
    }
    return event;
}

std::optional<bool>
QuartzOverlayPointerInterceptionController::handleNativeDrop(QuartzEventType type, const QuartzEvent &event,
                                                             const std::optional<MissionControlHitAttributes> &hit,
                                                             std::optional<QuartzEventTapProxy> proxy)
{
    if (!m_nativeDropEnabled || !isArmed()) {
        return std::nullopt;
    }
    if (type != QuartzEventType::leftMouseDown && m_nativeDrop.isIdle()) {
        // Mouse moves and keys return at once unless a drop is being dragged or held.
        return isButtonEvent(type) ? std::nullopt : std::optional<bool>(false);
    }
    const QPointF location = appKitLocation(event.location);
    const QList<QRectF> fullFrames = m_screenFrameReader->fullScreenFrames();
    if (fullFrames.isEmpty()) {
        applyNativeDrop(m_nativeDrop.cancel(), std::nullopt);
        return false;
    }
    // The rows' frames are flipped against the full frame, not the visible one.
    const QPointF point(event.location.x(), maxY(fullFrames.first()) - event.location.y());
    const bool pickup =
        type == QuartzEventType::leftMouseDown && !regionContaining(location) && hit && hit->nativeWindowPickup;
    const QString before = m_nativeDrop.phaseName();
    const MissionControlNativeDropController::Output output =
        m_nativeDrop.handle(type, event, point, pickup, m_nativeStrips, uptimeSeconds());
    if (type == QuartzEventType::leftMouseDown || type == QuartzEventType::leftMouseUp) {
        trace(QStringLiteral("[native-drop] event=") + QString::number(quartzEventTypeNumber(type)) +
              QStringLiteral(" pickup=") + boolText(pickup) + QStringLiteral(" phase=") + before +
              QStringLiteral("->") + m_nativeDrop.phaseName() + QStringLiteral(" strips=") +
              QString::number(m_nativeStrips.size()) + QStringLiteral(" point=") + pointText(point) +
              QStringLiteral(" target=") + rectText(output.target));
    }
    applyNativeDrop(output, proxy);
    if (output.intercept) {
        return true;
    }
    return std::nullopt;
}

QuartzOverlayPointerInterceptionController::PointerInterception
QuartzOverlayPointerInterceptionController::processPointerEvent(QuartzEventType type, const QPointF &location,
                                                                const QPointF &rawLocation,
                                                                const std::optional<MissionControlHitAttributes> &hit)
{
    switch (type) {
    case QuartzEventType::leftMouseDragged:
        if (m_pendingRenameClickCapture) {
            return {true, std::nullopt};
        }
        processDesktopDragEvent(type, location);
        return {};
    case QuartzEventType::leftMouseUp:
        if (m_suppressedSystemUIClickLocation &&
            distance(*m_suppressedSystemUIClickLocation - rawLocation) < repairReleaseTolerance) {
            m_suppressedSystemUIClickLocation.reset();
            return {true, std::nullopt};
        }
        if (m_pendingRenameClickCapture) {
            const OverlayInteractionRegion region = *std::exchange(m_pendingRenameClickCapture, std::nullopt);
            trace(QStringLiteral("[pointer] ") + traceWord(region.kind) + QStringLiteral("-trigger id=") +
                  region.identity.rawValue() + QStringLiteral(" at=") + pointText(location));
            return {true, OverlayPointerEvents::InteractionHit{region}};
        }
        return {false, processDesktopDragEvent(type, location)};
    case QuartzEventType::leftMouseDown:
        return processMouseDown(location, rawLocation, hit);
    default:
        return {};
    }
}

QuartzOverlayPointerInterceptionController::PointerInterception
QuartzOverlayPointerInterceptionController::processMouseDown(const QPointF &location, const QPointF &rawLocation,
                                                             const std::optional<MissionControlHitAttributes> &hit)
{
    m_pendingRenameClickCapture.reset();
    if (const OverlayInteractionRegion *region = regionContaining(location)) {
        m_pendingDesktopDrag.reset();
        m_pendingRenameClickCapture = *region;
        trace(QStringLiteral("[pointer] ") + traceWord(region->kind) + QStringLiteral("-owned id=") +
              region->identity.rawValue() + QStringLiteral(" at=") + pointText(location));
        return {true, std::nullopt};
    }
    for (const OverlayDesktopRegion &desktop : std::as_const(m_desktopRegions)) {
        if (containsPoint(desktop.frame, location)) {
            // Mission Control sees the press too and may start its own thumbnail drag.
            m_pendingDesktopDrag = PendingDesktopDrag{desktop.identity, location, false};
            trace(QStringLiteral("[pointer] desktop-owned id=") + desktop.identity.rawValue() + QStringLiteral(" at=") +
                  pointText(location) + QStringLiteral(" nearestRename=") +
                  nearestRenameText(location, QStringLiteral(" ")));
            return {};
        }
    }
    m_pendingDesktopDrag.reset();
    if (!hit) {
        return {};
    }

    const QList<QRectF> frames = m_screenFrameReader->screenFrames();
    const bool onScreen = std::any_of(frames.cbegin(), frames.cend(),
                                      [&location](const QRectF &frame) { return containsPoint(frame, location); });
    bool candidate = false;
    bool enabled = false;
    auto activation = MissionControlClickRepair::Activation::none;
    if (onScreen) {
        enabled = m_emptyDesktopClickPolicy.isEnabled;
        if (enabled) {
            switch (hit->kind()) {
            case MissionControlPointerHit::background:
                candidate = true;
                break;
            case MissionControlPointerHit::applicationWindow:
                // A press beside the window's own frame lands on the desktop behind it.
                candidate = hit->frame && !containsPoint(*hit->frame, rawLocation);
                break;
            case MissionControlPointerHit::other:
                break;
            }
        }
    } else {
        // Outside every visible frame: the Dock.
        enabled = m_emptyDesktopClickPolicy.repairsDockAppOpening;
        candidate = enabled;
        activation = MissionControlClickRepair::Activation::dockItem;
    }
    trace(QStringLiteral("[pointer] empty-desktop-candidate enabled=") + boolText(enabled) +
          QStringLiteral(" decision=") + boolText(candidate) + QStringLiteral(" raw=") + pointText(rawLocation) +
          QStringLiteral(" appKit=") + pointText(location) + QLatin1Char(' ') + hit->logToken());

    if (!candidate) {
        trace(QStringLiteral("[pointer] passthrough at=") + pointText(location) + QStringLiteral(" nearestRename=") +
              nearestRenameText(location, QStringLiteral(":")) + QStringLiteral(" nearestDesktop=") +
              nearestDesktopText(location) + QStringLiteral(" armedRename=") + QString::number(m_regions.size()) +
              QStringLiteral(" armedDesktop=") + QString::number(m_desktopRegions.size()));
        return {false, OverlayPointerEvents::OutsideStripMouseDown{location}};
    }
    const std::optional<QPointF> target = firstDesktopLocation(location);
    if (!target || frames.isEmpty()) {
        trace(QStringLiteral("[pointer] empty-desktop-target unavailable at=") + pointText(location));
        return {};
    }
    const QPointF desktopRawLocation(target->x(), maxY(frames.first()) - target->y());
    m_suppressedSystemUIClickLocation = rawLocation;
    trace(QStringLiteral("[pointer] mission-control-repair from=") + pointText(location) + QStringLiteral(" to=") +
          pointText(*target) + QStringLiteral(" activation=") +
          (activation == MissionControlClickRepair::Activation::dockItem ? QStringLiteral("dockItem")
                                                                         : QStringLiteral("none")));
    return {true, OverlayPointerEvents::RepairMissionControlClick{
                      MissionControlClickRepair{rawLocation, desktopRawLocation, activation}}};
}

std::optional<OverlayPointerEvent>
QuartzOverlayPointerInterceptionController::processDesktopDragEvent(QuartzEventType type, const QPointF &location)
{
    if (!m_pendingDesktopDrag) {
        return std::nullopt;
    }
    if (type == QuartzEventType::leftMouseDragged) {
        PendingDesktopDrag &drag = *m_pendingDesktopDrag;
        if (!drag.moved && distance(location - drag.startPoint) >= desktopDragThreshold) {
            drag.moved = true;
            trace(QStringLiteral("[reorder] threshold id=") + drag.identity.rawValue() + QStringLiteral(" start=") +
                  pointText(drag.startPoint));
        }
        return std::nullopt;
    }
    if (type != QuartzEventType::leftMouseUp) {
        return std::nullopt;
    }
    const PendingDesktopDrag drag = *std::exchange(m_pendingDesktopDrag, std::nullopt);
    if (!drag.moved) {
        return std::nullopt;
    }
    trace(QStringLiteral("[reorder] drop id=") + drag.identity.rawValue() + QStringLiteral(" at=") +
          pointText(location));
    return OverlayPointerEvents::DesktopDragDrop{drag.identity, location};
}

std::optional<QPointF> QuartzOverlayPointerInterceptionController::firstDesktopLocation(const QPointF &point) const
{
    const QList<QRectF> frames = m_screenFrameReader->screenFrames();
    if (frames.isEmpty()) {
        return std::nullopt;
    }
    // The nearest screen; the first of equals, so a screen containing the point wins.
    const QRectF *screen = &frames.first();
    qreal screenDistance = distance(offsetFrom(point, *screen));
    for (const QRectF &frame : frames) {
        const qreal candidate = distance(offsetFrom(point, frame));
        if (candidate < screenDistance) {
            screen = &frame;
            screenDistance = candidate;
        }
    }
    QList<const OverlayDesktopRegion *> onScreen;
    for (const OverlayDesktopRegion &desktop : m_desktopRegions) {
        if (containsPoint(*screen, QPointF(midX(desktop.frame), midY(desktop.frame)))) {
            onScreen.append(&desktop);
        }
    }
    if (onScreen.isEmpty() || !onScreen.first()->displayPosition) {
        return std::nullopt;
    }
    const std::optional<DesktopDisplayPosition> first =
        m_spaceReader.firstDesktopPosition(onScreen.first()->displayPosition->displayIdentifier);
    if (!first) {
        return std::nullopt;
    }
    for (const OverlayDesktopRegion *desktop : std::as_const(onScreen)) {
        if (desktop->displayPosition == first) {
            return QPointF(midX(desktop->frame), midY(desktop->frame));
        }
    }
    return std::nullopt;
}

QString QuartzOverlayPointerInterceptionController::nearestRenameText(const QPointF &point,
                                                                      const QString &separator) const
{
    return nearestText(m_regions, point, separator);
}

QString QuartzOverlayPointerInterceptionController::nearestDesktopText(const QPointF &point) const
{
    return nearestText(m_desktopRegions, point, QStringLiteral(":"));
}

} // namespace QuilletKit
