/*
 * Builds a complete runtime for tests on top of a generated simulated desktop, a virtual scheduler
 * with its background executor, and a state store writing into a temporary folder, and exposes
 * every collaborator as a public field for inspection. Construction wires the layers in member
 * order: desktop, space reader, thumbnail strip service, observer and signal monitor, then store,
 * coordinators and finally AppRuntime, which receives whichever pointer interception and
 * interaction session the options selected. Tests call start to begin observing and run a first
 * refresh, then move virtual time with advance. The recorder classes capture what the runtime
 * asked of the screen, the pointer and the keyboard, and push clicks and keys back through the
 * delegates the runtime registered.
 */
#pragma once

#include "PlatformHost/Scenario.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/DesktopState/DesktopStateFileManager.h"
#include "QuilletKit/MissionControl/AccessibilityMissionControlThumbnailFrameService.h"
#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/MissionControl/MissionControlHitReader.h"
#include "QuilletKit/MissionControl/MissionControlStateObserver.h"
#include "QuilletKit/MissionControl/WorkspaceMissionControlSignalMonitor.h"
#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayPanelController.h"
#include "QuilletKit/Overlay/Editing/AppKitOverlayInteractionSessionController.h"
#include "QuilletKit/Overlay/Editing/DockActivationAPI.h"
#include "QuilletKit/Overlay/Editing/MissionControlRepairAPI.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionQuartzAPI.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSessionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSystemAPI.h"
#include "QuilletKit/Overlay/Editing/OverlayPointerInterceptionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayPointerQuartzAPI.h"
#include "QuilletKit/Overlay/Editing/QuartzOverlayPointerInterceptionController.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"
#include "QuilletKit/Overlay/Presentation/WindowOverlayPresenter.h"
#include "QuilletKit/Permissions/PermissionStatusCoordinator.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"
#include "QuilletKit/Platform/UserDefaults.h"
#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"
#include "QuilletKit/Runtime/AppRuntimeRefreshCoordinator.h"
#include "QuilletKit/Runtime/DebugLogStore.h"
#include "QuilletKit/Runtime/LaunchAtLoginStore.h"
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"
#include "QuilletKit/Runtime/SystemLaunchAtLoginController.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"
#include "QuilletKit/System/AppKitScreenSource.h"
#include "QuilletKit/System/SystemAccessibilityPermissionGateway.h"
#include "QuilletKit/System/SystemApplication.h"
#include "QuilletKit/System/SystemDesktopSpaceAPI.h"
#include "QuilletKit/System/SystemDockAccessibilityAPI.h"
#include "QuilletKit/System/SystemMissionControlHitAccessibilityAPI.h"
#include "QuilletKit/System/SystemOverlayInteractionQuartzAPI.h"
#include "QuilletKit/System/SystemOverlayPointerQuartzAPI.h"
#include "QuilletKit/System/SystemWorkspaceLaunchNotificationAPI.h"
#include "Support/ManualWallClock.h"
#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The whole runtime composed over the simulated desktop, the virtual scheduler and the real state store writing a
// real file. By default the three overlay collaborators that put things on screen or take input are recorders: the
// presenter keeps the layouts it was last given, the pointer tap keeps its armed regions and can be "clicked", the
// interaction session can be "typed" into. With `realOverlay` the product's own windows, pointer tap and key tap run
// over the desktop's event services instead (the presenter recorder still sees every pass), and only the
// application's activation, the Dock and the click repairs stay in memory.
namespace RuntimeFixture {

using namespace QuilletKit;
using namespace std::chrono_literals;

// Ignores every request to open settings.
class NoSettings final : public SystemSettingsOpening
{
public:
    void openSettings(const QUrl &) override {}
};

// Each call reaches inner first when one is set and only then updates the recorder, so a real
// presenter has seen a call before the recorder's fields change.
class RecordingPresenter final : public OverlayPresenting
{
public:
    void showNativeDropTarget(const std::optional<QRectF> &frame) override
    {
        if (inner) {
            inner->showNativeDropTarget(frame);
        }
    }
    void hideAll() override
    {
        if (inner) {
            inner->hideAll();
        }
        // A hide empties the kept layouts, so layouts stays empty after hideAll until the next
        // visible sync.
        layouts.clear();
        ++hideAllCount;
        journal.append(QStringLiteral("hideAll"));
    }
    void syncOverlay(OverlayCoordinator &coordinator, const QList<OverlayDesktopLayout> &given) override
    {
        if (inner) {
            inner->syncOverlay(coordinator, given);
        }
        // Layouts are kept only while the coordinator reports visible; an invisible pass empties
        // them, yet the journal still logs the size it was given, e.g. present 4 with layouts
        // empty.
        layouts = coordinator.isVisible() ? given : QList<OverlayDesktopLayout>();
        ++syncCount;
        journal.append(QStringLiteral("present ") + QString::number(given.size()));
    }

    // Not owned; buildRealOverlay points it at the window presenter, otherwise it stays null.
    OverlayPresenting *inner = nullptr;
    QList<OverlayDesktopLayout> layouts;
    int syncCount = 0;
    int hideAllCount = 0;
    QStringList journal;
};

class RecordingPointerInterception final : public OverlayPointerInterceptionControlling
{
public:
    // Each arm replaces the regions and delegate of any earlier arm; the desktop regions and the
    // log are dropped.
    void arm(const QList<OverlayInteractionRegion> &given, const QList<OverlayDesktopRegion> &,
             WeakInterface<OverlayPointerInterceptionDelegate> givenDelegate, DebugLog) override
    {
        regions = given;
        delegate = givenDelegate;
        armed = true;
    }
    // Appends rather than replaces, so the list holds every configuration in the order given.
    void configureWorkarounds(const QSet<MissionControlWorkaround> &given) override { workarounds.append(given); }
    // Completes at once, inside the call.
    void refreshNativeDrop(std::function<void()> done) override
    {
        if (done) {
            done();
        }
    }
    // The delegate is kept, but click still fails afterwards because armed is false and regions is
    // empty.
    void disarm() override
    {
        regions.clear();
        armed = false;
        ++disarmCount;
    }

    // A click on an armed region, as the tap reports it on mouse-up.
    bool click(const OverlayInteractionRegion &region)
    {
        // Nothing is called unless armed, the stored delegate tests true and the region equals one
        // from the latest arm; on success the hit reaches the delegate synchronously, before click
        // returns.
        if (!armed || !delegate || !regions.contains(region)) {
            return false;
        }
        delegate.get()->overlayPointerInterceptionDidReceive(OverlayPointerEvents::InteractionHit{region});
        return true;
    }

    QList<OverlayInteractionRegion> regions;
    WeakInterface<OverlayPointerInterceptionDelegate> delegate;
    QList<QSet<MissionControlWorkaround>> workarounds;
    bool armed = false;
    int disarmCount = 0;
};

class RecordingInteractionSession final : public OverlayInteractionSessionControlling
{
public:
    void beginOverlayInteractionSession(WeakInterface<OverlayInteractionSessionDelegate> given) override
    {
        // Stores the delegate that key and type deliver to until the session ends.
        delegate = given;
    }
    void focusOverlayTextInput() override { ++focusCount; }
    void restoreMissionControlInteraction() override { ++restoreCount; }
    void repairMissionControlClick(const MissionControlClickRepair &) override {}
    // Dropping the delegate makes later key and type calls do nothing.
    void endOverlayInteractionSession() override { delegate = {}; }

    // Keys as the session's key tap sees them.
    void type(const QString &text)
    {
        // Each character goes as its own key event with key code 0, so typing ab sends two events.
        for (const QChar character : text) {
            key(QString(character), 0);
        }
    }
    void key(const QString &chars, quint16 keyCode)
    {
        // Keys reach the runtime only between the start and end of an interaction session.
        if (delegate) {
            delegate.get()->overlayInteractionSessionDidReceiveInput(OverlayInputEventSource::quartz, chars, keyCode,
                                                                     {});
        }
    }
    void pressReturn() { key(QStringLiteral("\\r"), 36); }

    WeakInterface<OverlayInteractionSessionDelegate> delegate;
    int focusCount = 0;
    int restoreCount = 0;
};

// The product's pointer tap over the desktop, whose callback can be made to take long once, as a hit test stuck on a
// busy process would; it counts the times the product turns the tap back on and keeps every event type it heard.
class SlowablePointerQuartzAPI final : public OverlayPointerQuartzAPI
{
public:
    SlowablePointerQuartzAPI(PlatformHost::SimulatedDesktop &desktop, TestSupport::VirtualScheduler &scheduler)
        : m_inner(desktop)
        , m_scheduler(scheduler)
    {}

    // Wraps the product's callback: every event's type is logged, then a pending cost, if any, is
    // charged to the virtual scheduler before the product sees the event.
    std::unique_ptr<QuartzEventTap> createEventTap(quint64 eventsOfInterest, QuartzEventTapCallback callback) override
    {
        // The lambda captures this, so this object must outlive every tap it created.
        return m_inner.createEventTap(
            eventsOfInterest, [this, callback = std::move(callback)](QuartzEventTapProxy proxy, QuartzEventType type,
                                                                     const QuartzEvent &event) {
                heard.append(type);
                // std::exchange clears the cost as it reads it, so one setting slows exactly one
                // callback: setting 300ms makes the next event spend 300ms of virtual time and the
                // one after spend none.
                if (const std::optional<Concurrency::Duration> cost = std::exchange(nextCallbackCost, std::nullopt)) {
                    m_scheduler.spend(*cost);
                }
                return callback(proxy, type, event);
            });
    }
    void enable(QuartzEventTap &tap) override
    {
        // Counted before the real enable, so each call is counted even if enabling does nothing.
        ++enableCount;
        m_inner.enable(tap);
    }
    void postPreservingPointer(const QuartzEvent &event, std::optional<QuartzEventTapProxy> proxy) override
    {
        m_inner.postPreservingPointer(event, proxy);
    }
    std::optional<QuartzEvent> copyEvent(const QuartzEvent &event) override { return m_inner.copyEvent(event); }

    std::optional<Concurrency::Duration> nextCallbackCost;
    QList<QuartzEventType> heard;
    int enableCount = 0;

private:
    // The real system pointer API over the same desktop; this class only adds the log, the cost
    // and the count around it.
    SystemOverlayPointerQuartzAPI m_inner;
    TestSupport::VirtualScheduler &m_scheduler;
};

struct Options
{
    // Desktops per display, not in total: with two displays the default gives eight desktops.
    int desktops = 4;
    int displays = 1;
    int operatingSystemMajorVersion = 26;
    // Seeds the in-memory user defaults handed to the runtime.
    QHash<QString, QVariant> preferences;
    // Where the store writes; empty: the fixture's own folder.
    QString stateFilePath;
    // The product's windows, pointer tap and key tap over the desktop's event services.
    bool realOverlay = false;
};

class Runtime
{
public:
    // Members are built in declaration order, not the order written here, and the list depends on
    // it: folder exists before desktop and stateFilePath take paths from it, the recorders and
    // real-overlay pointers exist before buildRealOverlay fills them, and realOverlayBuilt comes
    // before visualCoordinator and runtime, so the two InUse accessors already see the real tap
    // and keyboard when AppRuntime receives them.
    explicit Runtime(const Options &options = {})
        : desktop(scenario(options), scheduler, folder.filePath(QStringLiteral("host")))
        , spaceReader(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer()))
        , stripService(std::make_shared<AccessibilityMissionControlThumbnailFrameService>(
              std::make_shared<DockMissionControlAccessibilitySnapshotReader>(
                  std::make_shared<SystemDockAccessibilityAPI>(desktop), desktop.operatingSystemMajorVersion()),
              spaceReader, options.operatingSystemMajorVersion, executor))
        , observer(std::make_shared<MissionControlStateObserver>(stripService, 2))
        , signalMonitor(std::make_shared<WorkspaceMissionControlSignalMonitor>(
              std::make_shared<SystemWorkspaceLaunchNotificationAPI>(desktop.workspace()), scheduler))
        , stateFilePath(options.stateFilePath.isEmpty()
                            ? folder.filePath(QStringLiteral("data/com.harbrook.verrow/quillet.json"))
                            : options.stateFilePath)
        , store(stateFilePath, DesktopStateFileManager::createSystem(),
                std::make_shared<TestSupport::ManualWallClock>())
        , overlayCoordinator(settings, {})
        , launchAtLogin(SystemLaunchAtLoginController::create_null(false, true))
        , debugLog(200, DebugLogStore::Recording::on)
        , telemetry(scheduler, [this](const QString &line) { telemetryLines.append(line); })
        , preferences(options.preferences)
        , permissions(std::make_shared<SystemAccessibilityPermissionGateway>(desktop.accessibility()))
        , realOverlayBuilt(buildRealOverlay(options))
        , visualCoordinator(*stripService, presenter,
                            OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(
                                options.operatingSystemMajorVersion)),
                            false, {})
        , refreshCoordinator(store, *stripService, permissions, overlayCoordinator, visualCoordinator, &telemetry,
                             executor, [this](const QString &line) { refreshLines.append(line); })
        , runtime(AppRuntime::Dependencies{overlayCoordinator, launchAtLogin, debugLog, store, store, permissions,
                                           refreshCoordinator, visualCoordinator, &telemetry, spaceReader, preferences,
                                           interactionSessionInUse(), pointerInterceptionInUse(), scheduler},
                  false, options.operatingSystemMajorVersion)
    {}

    static PlatformHost::Scenario scenario(const Options &options)
    {
        // Only these three generator settings come from the options; the rest keep the generator's
        // defaults.
        PlatformHost::GeneratorOptions generator;
        generator.displays = options.displays;
        generator.desktopsPerDisplay = options.desktops;
        generator.operatingSystemMajorVersion = options.operatingSystemMajorVersion;
        return PlatformHost::Scenario::generate(generator);
    }

    // The session's start: loops with the product's intervals and a first refresh.
    void start()
    {
        // Observing starts before the first refresh is requested, with the intervals passed as
        // given.
        runtime.startObservingMissionControl(observer, signalMonitor, 10ms, 10s, 500ms, 10ms);
        runtime.refreshDesktopTopologyAndOverlay();
        // Lets the work posted by the two calls above take its turn before start returns.
        scheduler.runPending();
    }

    // Delegates to the virtual scheduler; tests call this to let timed work fall due.
    void advance(Concurrency::Duration duration) { scheduler.advanceBy(duration); }

    OverlayPointerInterceptionControlling &pointerInterceptionInUse()
    {
        // The real tap when buildRealOverlay made one, otherwise the recorder; the same rule picks
        // the interaction session below.
        return pointerTap ? static_cast<OverlayPointerInterceptionControlling &>(*pointerTap) : pointerInterception;
    }
    OverlayInteractionSessionControlling &interactionSessionInUse()
    {
        return keyboard ? static_cast<OverlayInteractionSessionControlling &>(*keyboard) : interactionSession;
    }

    // A point in screen coordinates (y up) as the hardware reports it: y down from the top of the first screen's
    // visible frame, the edge the pointer tap flips against.
    QPointF rawLocation(const QPointF &point)
    {
        // With a visible frame whose bottom edge is at y 900, a point at (50, 100) becomes (50,
        // 800); x is unchanged and only the first display's frame is used, whichever display the
        // point lies on.
        const qreal top = desktop.scenario().displays.first().visibleFrame.bottom();
        return QPointF(point.x(), top - point.y());
    }

    bool buildRealOverlay(const Options &options)
    {
        // Without realOverlay nothing is created, the unique pointers stay null and the recorders
        // work alone.
        if (!options.realOverlay) {
            return false;
        }
        windows =
            WindowOverlayPresenter::create(scheduler, std::make_shared<AppKitScreenSource>(desktop),
                                           std::make_shared<SystemApplication>(desktop.application()),
                                           std::make_unique<MissionControlDebugOverlayPanelController>(),
                                           [this](int panelCount) { telemetry.markVisibleOverlay(panelCount); }, {});
        // From here the recorder forwards every presenter call to the windows while still keeping
        // its own record.
        presenter.inner = windows.get();
        // Kept in a field so tests can set nextCallbackCost and read heard and enableCount on the
        // tap built next.
        pointerQuartz = std::make_shared<SlowablePointerQuartzAPI>(desktop, scheduler);
        // The drop-target callback goes through presenter rather than straight to windows, so it
        // passes the recorder too; the boolean is true only when the major version is exactly 27.
        pointerTap = std::make_unique<QuartzOverlayPointerInterceptionController>(
            std::make_shared<AppKitScreenFrameReader>(std::make_shared<AppKitScreenSource>(desktop)),
            DockMissionControlAccessibilitySnapshotReader(std::make_shared<SystemDockAccessibilityAPI>(desktop),
                                                          desktop.operatingSystemMajorVersion()),
            [this](const std::optional<QRectF> &target) { presenter.showNativeDropTarget(target); },
            options.operatingSystemMajorVersion == 27,
            MissionControlHitReader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop), spaceReader),
            spaceReader, pointerQuartz, scheduler, executor);
        // Only the Quartz interaction API is bound to the desktop; the three stubs are built from
        // constant arguments and never consult it.
        keyboard = std::make_unique<AppKitOverlayInteractionSessionController>(
            AppKitOverlayInteractionSessionController::SystemInterfaces{
                std::make_shared<StubbedDockActivationAPI>(true),
                std::make_shared<StubbedOverlayInteractionSystemAPI>(),
                std::make_shared<SystemOverlayInteractionQuartzAPI>(desktop),
                std::make_shared<StubbedMissionControlRepairAPI>(true, true, true)},
            scheduler, AppKitOverlayInteractionSessionController::DebugLogger());
        return true;
    }

    // Declared first because desktop and stateFilePath take paths inside it during construction;
    // QTemporaryDir removes the folder when the fixture is destroyed.
    QTemporaryDir folder;
    TestSupport::VirtualScheduler scheduler;
    // Bound to scheduler, which must be declared above it.
    TestSupport::VirtualBackgroundExecutor executor{scheduler};
    PlatformHost::SimulatedDesktop desktop;
    ActiveDesktopReader spaceReader;
    std::shared_ptr<AccessibilityMissionControlThumbnailFrameService> stripService;
    std::shared_ptr<MissionControlStateObserver> observer;
    std::shared_ptr<WorkspaceMissionControlSignalMonitor> signalMonitor;
    // Set before store, which is constructed from this path.
    QString stateFilePath;
    AppDesktopStateStore store;
    NoSettings settings;
    OverlayCoordinator overlayCoordinator;
    LaunchAtLoginStore launchAtLogin;
    DebugLogStore debugLog;
    // Declared before telemetry and refreshCoordinator, whose line callbacks append to these two
    // lists.
    QStringList telemetryLines;
    QStringList refreshLines;
    MissionControlOpenTelemetry telemetry;
    InMemoryUserDefaults preferences;
    PermissionStatusCoordinator permissions;
    // Handed to visualCoordinator in every mode; with realOverlay it fronts the windows.
    RecordingPresenter presenter;
    RecordingPointerInterception pointerInterception;
    RecordingInteractionSession interactionSession;
    std::unique_ptr<WindowOverlayPresenter> windows;
    std::shared_ptr<SlowablePointerQuartzAPI> pointerQuartz;
    std::unique_ptr<QuartzOverlayPointerInterceptionController> pointerTap;
    std::unique_ptr<AppKitOverlayInteractionSessionController> keyboard;
    // Must come after every member buildRealOverlay touches and before visualCoordinator,
    // refreshCoordinator and runtime.
    bool realOverlayBuilt = false;
    AppRuntimeOverlayVisualCoordinator visualCoordinator;
    AppRuntimeRefreshCoordinator refreshCoordinator;
    AppRuntime runtime;
};

} // namespace RuntimeFixture
