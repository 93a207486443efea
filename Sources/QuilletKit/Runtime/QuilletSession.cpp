/*
 * Builds the application's object graph in the constructor, in dependency order, and sets it
 * running in start(). Services handed over by the composition root are moved into members. The
 * rest are built here over them, each taking members made before it, with the runtime last of all.
 * start() connects the topology monitor, the Mission Control observer and the signal monitor to
 * the runtime, then posts the first refresh and the start of the permission gate and updater to
 * later scheduler turns. Every callback reaches the runtime, gate or updater through a QPointer,
 * so one that fires after they are gone does nothing.
 */
#include "QuilletKit/Runtime/QuilletSession.h"

#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/MissionControl/AccessibilityMissionControlThumbnailFrameService.h"
#include "QuilletKit/MissionControl/MissionControlStateObserver.h"
#include "QuilletKit/MissionControl/WorkspaceLaunchNotificationAPI.h"
#include "QuilletKit/MissionControl/WorkspaceMissionControlSignalMonitor.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSessionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayPointerInterceptionControlling.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"
#include "QuilletKit/Permissions/AccessibilityPermissionGateController.h"
#include "QuilletKit/Permissions/PermissionStatusCoordinator.h"
#include "QuilletKit/Platform/UserDefaults.h"
#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"
#include "QuilletKit/Runtime/AppRuntimeRefreshCoordinator.h"
#include "QuilletKit/Runtime/AppUpdateController.h"
#include "QuilletKit/Runtime/DebugLogStore.h"
#include "QuilletKit/Runtime/DiscardingLogger.h"
#include "QuilletKit/Runtime/LaunchAtLoginStore.h"
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"
#include "QuilletKit/Runtime/SystemLaunchAtLoginController.h"
#include "QuilletKit/Spaces/ActiveSpaceNotificationAPI.h"
#include "QuilletKit/Spaces/DesktopTopologyChangeMonitor.h"
#include "QuilletKit/Spaces/SpacesConfigurationFileChangeMonitor.h"

#include "Concurrency/Scheduler.h"

#include <QPointer>

namespace QuilletKit {

namespace {

using namespace std::chrono_literals;

// The poll interval and the granted display duration go to the permission gate built in the
// constructor; the debounce interval goes to the topology monitor built in start().
constexpr Concurrency::Duration permissionPollInterval = 1000ms;
constexpr Concurrency::Duration permissionGrantedDisplayDuration = 1800ms;
constexpr Concurrency::Duration topologyDebounceInterval = 100ms;
// Two hidden readings in a row before Mission Control counts as closed: one can be a transition frame.
constexpr int requiredHiddenConfirmationCount = 2;
// The four polling values go to startObservingMissionControl() in this order: a 10 ms burst
// interval lasting 10 s, 500 ms while idle, and 10 ms during a visible session.
constexpr Concurrency::Duration signalBurstPollingInterval = 10ms;
constexpr Concurrency::Duration signalBurstDuration = 10s;
constexpr Concurrency::Duration idleVisibilityPollingInterval = 500ms;
constexpr Concurrency::Duration visibleSessionPollingInterval = 10ms;

} // namespace

QuilletSession::QuilletSession(const System &system, Services services)
    : m_system(system)
{
    // Each asserted service is dereferenced or handed on during construction or in start().
    Q_ASSERT(services.desktopStateStore && services.overlayPresenter && services.activeSpaceNotifications &&
             services.launchNotifications);
    const int operatingSystemMajorVersion = system.operatingSystemMajorVersion;
    Q_ASSERT(services.application && services.windowServer && services.settingsOpener);
    // The program's own settings; the runtime and the updater read theirs from here.
    m_defaults = std::make_unique<JsonFileUserDefaults>(JsonFileUserDefaults::defaultFilePath());

    // Needs the defaults created just above, which is why they come first.
    m_updateController = AppUpdateController::createSystem(*m_defaults, system.scheduler);
    m_desktopStateStore = std::move(services.desktopStateStore);
    // Held shared because start() hands the same service to the Mission Control observer, while
    // the visual and refresh coordinators take it by reference.
    m_thumbnailFrameService = std::make_shared<AccessibilityMissionControlThumbnailFrameService>(
        std::make_shared<DockMissionControlAccessibilitySnapshotReader>(services.missionControlSnapshotReader),
        services.activeDesktopReader, operatingSystemMajorVersion, system.executor);
    m_settingsOpener = std::move(services.settingsOpener);
    // Built from the member rather than from the incoming services, whose settings opener was
    // emptied by the move on the line before.
    m_overlayCoordinator = std::make_unique<OverlayCoordinator>(*m_settingsOpener, discardTraceLine);
    m_permissionGateway = std::move(services.permissionGateway);
    // The permission gate, the refresh coordinator and the runtime each get their own
    // PermissionStatusCoordinator over the one shared gateway; the gate also takes over the
    // application and window server services.
    m_permissionGate = std::make_unique<AccessibilityPermissionGateController>(
        PermissionStatusCoordinator(m_permissionGateway), permissionPollInterval, permissionGrantedDisplayDuration,
        system.scheduler, m_settingsOpener, std::move(services.application), std::move(services.windowServer));

    m_overlayPresenter = std::move(services.overlayPresenter);
    m_debugLogStore = std::move(services.debugLogStore);
    m_missionControlOpenTelemetry = std::move(services.missionControlOpenTelemetry);
    // Layout metrics follow the operating system's major version, as does the thumbnail service
    // above.
    m_visualCoordinator = std::make_unique<AppRuntimeOverlayVisualCoordinator>(
        *m_thumbnailFrameService, *m_overlayPresenter,
        OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(operatingSystemMajorVersion)),
        false, discardTraceLine);
    // The telemetry is passed as a plain pointer; the session keeps ownership of it.
    m_refreshCoordinator = std::make_unique<AppRuntimeRefreshCoordinator>(
        *m_desktopStateStore, *m_thumbnailFrameService, PermissionStatusCoordinator(m_permissionGateway),
        *m_overlayCoordinator, *m_visualCoordinator, m_missionControlOpenTelemetry.get(), system.executor,
        discardTraceLine);
    // Constructing the store reads the system's launch-at-login status once, here.
    m_launchAtLoginStore = std::make_unique<LaunchAtLoginStore>(std::make_unique<SystemLaunchAtLoginController>());

    m_interactionSessionController = std::move(services.interactionSessionController);
    m_pointerInterceptionController = std::move(services.pointerInterceptionController);
    m_activeSpaceNotifications = std::move(services.activeSpaceNotifications);
    m_launchNotifications = std::move(services.launchNotifications);
    // Builds the edit session controller itself, which registers with the overlay coordinator.
    m_runtime = std::make_unique<AppRuntime>(
        AppRuntime::Dependencies{*m_overlayCoordinator, *m_launchAtLoginStore, *m_debugLogStore, *m_desktopStateStore,
                                 *m_desktopStateStore, PermissionStatusCoordinator(m_permissionGateway),
                                 *m_refreshCoordinator, *m_visualCoordinator, m_missionControlOpenTelemetry.get(),
                                 services.activeDesktopReader, *m_defaults, *m_interactionSessionController,
                                 *m_pointerInterceptionController, system.scheduler},
        false, operatingSystemMajorVersion);
}

QuilletSession::~QuilletSession() = default;

void QuilletSession::start(const QString &spacesConfigurationFilePath)
{
    // A second call returns here, so the monitors and the start-up work are set going only once.
    if (m_started) {
        return;
    }
    m_started = true;
    Concurrency::Scheduler &scheduler = m_system.scheduler;
    // AppRuntime is a QObject, so the callbacks below hold a QPointer, which turns null when the
    // runtime is destroyed.
    const QPointer<AppRuntime> runtime = m_runtime.get();

    auto topologyMonitor = std::make_shared<DesktopTopologyChangeMonitor>(
        *m_activeSpaceNotifications,
        std::make_unique<SpacesConfigurationFileChangeMonitor>(spacesConfigurationFilePath), scheduler,
        topologyDebounceInterval,
        [runtime](std::function<void()> done) {
            if (runtime) {
                runtime->handlePotentialMissionControlSignal();
            }
            // The completion handed in by the monitor runs even when the runtime is gone.
            done();
        },
        [runtime](DesktopTopologyChangeSource source) {
            if (runtime) {
                runtime->handleDesktopTopologyMonitorSignal(source);
            }
        });
    // The runtime takes its share of the monitor; the local pointer ends with this function.
    m_runtime->startDesktopTopologyChangeMonitoring(topologyMonitor);

    auto observer =
        std::make_shared<MissionControlStateObserver>(m_thumbnailFrameService, requiredHiddenConfirmationCount);
    auto signalMonitor = std::make_shared<WorkspaceMissionControlSignalMonitor>(m_launchNotifications, scheduler);
    m_runtime->startObservingMissionControl(observer, signalMonitor, signalBurstPollingInterval, signalBurstDuration,
                                            idleVisibilityPollingInterval, visibleSessionPollingInterval);

    // None of the start-up work is awaited: it runs once the application has finished launching.
    scheduler.post([runtime] {
        if (runtime) {
            runtime->refreshDesktopTopologyAndOverlay();
        }
    });
    // Runs now, inside start(), unlike the refresh posted just above, so the diagnostics come
    // before that refresh.
    m_runtime->runStartupDiagnostics(false);
    // Whenever the gate finds access missing, the runtime republishes overlay availability; Qt
    // drops the connection if either object is destroyed.
    QObject::connect(m_permissionGate.get(), &AccessibilityPermissionGateController::accessFoundMissing,
                     m_runtime.get(), &AppRuntime::republishOverlayAvailability);
    const QPointer<AccessibilityPermissionGateController> gate = m_permissionGate.get();
    const QPointer<AppUpdateController> updater = m_updateController.get();
    // Gate and updater start together on a later turn, each skipped if it has already been
    // destroyed.
    scheduler.post([gate, updater] {
        if (gate) {
            gate->start();
        }
        if (updater) {
            updater->start();
        }
    });
}

void QuilletSession::stop()
{
    // The runtime exists from construction on, so this call reaches it even before start().
    m_runtime->stop();
}

} // namespace QuilletKit
