/*
 * Builds, in one fixed order, every operating-system service a session needs, wires them into a
 * QuilletSession, starts it, and later puts a menu bar over that session. Construction begins by
 * starting crash capture, and each later step is named into the list from track_construction if
 * one was asked for. Objects used by several services are handed to their constructors before
 * being moved into the session's Services, so raw pointers to the telemetry and the presenter are
 * taken first. The workspace, browser launcher and navigation stay in VerrowApp and the menu bar
 * view reads navigation, so makeSession must run before startMenuBar.
 */
#include "App/VerrowApp.h"

#include "QuilletKit/CrashReports/CrashCapturing.h"
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/DesktopState/DesktopStateFileManager.h"
#include "QuilletKit/MenuBar/CurrentDesktopMenuBarLabel.h"
#include "QuilletKit/MenuBar/MenuBarPresenting.h"
#include "QuilletKit/MenuBar/QuilletMenuBarView.h"
#include "QuilletKit/MenuBar/TrayNavigation.h"
#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/MissionControl/MissionControlHitReader.h"
#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayPanelController.h"
#include "QuilletKit/Overlay/Editing/AppKitOverlayInteractionSessionController.h"
#include "QuilletKit/Overlay/Editing/QuartzOverlayPointerInterceptionController.h"
#include "QuilletKit/Overlay/Presentation/WindowOverlayPresenter.h"
#include "QuilletKit/Platform/ProductIdentity.h"
#include "QuilletKit/Platform/WorkspaceSystemSettingsOpener.h"
#include "QuilletKit/Runtime/DebugLogStore.h"
#include "QuilletKit/Runtime/DiscardingLogger.h"
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"
#include "QuilletKit/Runtime/QuilletSession.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"
#include "QuilletKit/System/AppKitScreenSource.h"
#include "QuilletKit/System/SystemAccessibilityPermissionGateway.h"
#include "QuilletKit/System/SystemApplication.h"
#include "QuilletKit/System/SystemActiveSpaceNotificationAPI.h"
#include "QuilletKit/System/SystemDesktopSpaceAPI.h"
#include "QuilletKit/System/SystemDockAccessibilityAPI.h"
#include "QuilletKit/System/SystemDockActivationAPI.h"
#include "QuilletKit/System/SystemMissionControlHitAccessibilityAPI.h"
#include "QuilletKit/System/SystemMissionControlRepairAPI.h"
#include "QuilletKit/System/SystemOverlayInteractionQuartzAPI.h"
#include "QuilletKit/System/SystemOverlayInteractionSystemAPI.h"
#include "QuilletKit/System/SystemOverlayPointerQuartzAPI.h"
#include "QuilletKit/System/SystemWorkspaceAPI.h"
#include "QuilletKit/System/SystemWorkspaceLaunchNotificationAPI.h"

#include "Corvane/BrowserLauncher.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QCoreApplication>

using namespace QuilletKit;

namespace {

constexpr qint64 debugLogEntryCount = 200;

} // namespace

// The platform is moved in. An empty crash capture or menu-bar factory is filled here, so
// makeSession and startMenuBar call both without checking.
VerrowApp::VerrowApp(Platform platform)
    : m_platform(std::move(platform))
{
    if (!m_platform.crashCapture) {
        m_platform.crashCapture = std::make_shared<NoOpCrashCapture>();
    }
    if (!m_platform.makeMenuBarPresenter) {
        m_platform.makeMenuBarPresenter = [] { return std::make_unique<NoOpMenuBarPresenter>(); };
    }
}

VerrowApp::~VerrowApp() = default;

// Creates the list on the first call and returns the same one afterwards. Steps taken before the
// first call are lost, and a second makeSession appends to the first one's steps. A full run adds
// 16 names, with ActiveDesktopReader appearing twice.
std::shared_ptr<const QStringList> VerrowApp::track_construction()
{
    if (!m_construction) {
        m_construction = std::make_shared<QStringList>();
    }
    return m_construction;
}

// Does nothing until track_construction has been called.
void VerrowApp::record(const QString &step)
{
    if (m_construction) {
        m_construction->append(step);
    }
}

std::unique_ptr<QuilletSession> VerrowApp::makeSession()
{
    PlatformHost::SimulatedDesktop &desktop = m_platform.desktop;

    // First, before anything else exists, so that a crash while building is captured.
    m_platform.crashCapture->start();
    // Recorded only after start returns.
    record(QStringLiteral("CrashCapture.start"));

    // The state store creates the folder when it first writes.
    const QString stateFilePath = ProductIdentity::defaultStateFilePath();
    // The host owns the Spaces preferences file; the user's real home is never written.
    const QString spacesConfigurationFilePath = desktop.spacesPreferencesFilePath();
    // Read once and passed to the snapshot reader, the pointer controller and the session's
    // System.
    const int operatingSystemMajorVersion = desktop.operatingSystemMajorVersion();

    auto desktopStateStore =
        std::make_unique<AppDesktopStateStore>(stateFilePath, DesktopStateFileManager::createSystem());
    record(QStringLiteral("AppDesktopStateStore"));
    auto debugLogStore = std::make_unique<DebugLogStore>(debugLogEntryCount);
    record(QStringLiteral("DebugLogStore"));
    auto telemetry = std::make_unique<MissionControlOpenTelemetry>(m_platform.scheduler, discardTraceLine);
    record(QStringLiteral("MissionControlOpenTelemetry"));
    // Every window of ours tells the window server its level and comes to the front through it.
    auto application = std::make_shared<SystemApplication>(desktop.application());
    // Shared by the session's runtime, its thumbnail frame service and the hit reader.
    ActiveDesktopReader activeDesktopReader(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer()));
    // This is the session's reader; a second, separate reader is built for the pointer controller
    // further down.
    record(QStringLiteral("ActiveDesktopReader"));
    // One presenter shows the labels for the session and the window-drop target for the pointer tap.
    MissionControlOpenTelemetry *openTelemetry = telemetry.get();
    // The telemetry pointer is taken before telemetry is moved into Services, because after that
    // move the unique_ptr itself is empty.
    std::unique_ptr<WindowOverlayPresenter> overlayPresenter = WindowOverlayPresenter::create(
        m_platform.scheduler, std::make_shared<AppKitScreenSource>(desktop), application,
        std::make_unique<MissionControlDebugOverlayPanelController>(),
        [openTelemetry](int panelCount) { openTelemetry->markVisibleOverlay(panelCount); }, discardTraceLine);
    record(QStringLiteral("WindowOverlayPresenter"));
    DockMissionControlAccessibilitySnapshotReader snapshotReader(std::make_shared<SystemDockAccessibilityAPI>(desktop),
                                                                 operatingSystemMajorVersion);
    record(QStringLiteral("DockMissionControlAccessibilitySnapshotReader"));
    auto permissionGateway = std::make_shared<SystemAccessibilityPermissionGateway>(desktop.accessibility());
    record(QStringLiteral("SystemAccessibilityPermissionGateway"));
    auto interactionSessionController = std::make_unique<AppKitOverlayInteractionSessionController>(
        AppKitOverlayInteractionSessionController::SystemInterfaces{
            std::make_shared<SystemDockActivationAPI>(desktop),
            std::make_shared<SystemOverlayInteractionSystemAPI>(desktop),
            std::make_shared<SystemOverlayInteractionQuartzAPI>(desktop),
            std::make_shared<SystemMissionControlRepairAPI>(desktop)},
        m_platform.scheduler, discardTraceLine);
    record(QStringLiteral("AppKitOverlayInteractionSessionController"));
    MissionControlHitReader hitReader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop),
                                      activeDesktopReader);
    record(QStringLiteral("MissionControlHitReader"));
    auto screenFrameReader = std::make_shared<AppKitScreenFrameReader>(std::make_shared<AppKitScreenSource>(desktop));
    record(QStringLiteral("AppKitScreenFrameReader"));
    // The pointer controller's own: it must not share the session's reader.
    ActiveDesktopReader pointerDesktopReader(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer()));
    // Recorded under the same name as the session's reader, so the list holds ActiveDesktopReader
    // twice.
    record(QStringLiteral("ActiveDesktopReader"));
    // The session owns both and lets go of the pointer controller before the presenter.
    WindowOverlayPresenter *nativeDropPresenter = overlayPresenter.get();
    // The fourth argument is true only when the major version is exactly 27; 26 or 28 give false.
    auto pointerInterceptionController = std::make_unique<QuartzOverlayPointerInterceptionController>(
        screenFrameReader, snapshotReader,
        [nativeDropPresenter](const std::optional<QRectF> &target) {
            nativeDropPresenter->showNativeDropTarget(target);
        },
        operatingSystemMajorVersion == 27, hitReader, pointerDesktopReader,
        std::make_shared<SystemOverlayPointerQuartzAPI>(desktop), m_platform.scheduler, m_platform.executor);
    record(QStringLiteral("QuartzOverlayPointerInterceptionController"));
    // The inspector pages open links through the host's workspace, which records them and hands web pages on to the
    // desktop's browser.
    m_workspace = std::make_shared<SystemWorkspaceAPI>(desktop.workspace());
    // Built over *m_workspace, so m_workspace must be set first, and m_navigation is in turn built
    // over *m_browser. A second makeSession replaces all three.
    m_browser = std::make_unique<Corvane::BrowserLauncher>(*m_workspace);
    // The menu bar's navigation (here) and presenter (startMenuBar) belong to the composition root, not to the
    // session: the runtime's part may not link the menu bar's. The delegate stops the runtime before the presenter.
    m_navigation = std::make_unique<TrayNavigation>(*m_browser);
    // One step is recorded for the workspace, launcher and navigation together.
    record(QStringLiteral("BrowserLauncher"));

    // Gathers what was built above. The same SystemApplication is given both as application and as
    // windowServer, and debug features are always off here.
    QuilletSession::Services services{
        .desktopStateStore = std::move(desktopStateStore),
        .missionControlSnapshotReader = snapshotReader,
        .permissionGateway = permissionGateway,
        .overlayPresenter = std::move(overlayPresenter),
        .activeDesktopReader = activeDesktopReader,
        .interactionSessionController = std::move(interactionSessionController),
        .pointerInterceptionController = std::move(pointerInterceptionController),
        .debugLogStore = std::move(debugLogStore),
        .missionControlOpenTelemetry = std::move(telemetry),
        .debugFeaturesEnabled = false,
        .activeSpaceNotifications = std::make_unique<SystemActiveSpaceNotificationAPI>(desktop.workspace()),
        .launchNotifications = std::make_shared<SystemWorkspaceLaunchNotificationAPI>(desktop.workspace()),
        .application = application,
        .windowServer = application,
        .settingsOpener = std::make_shared<WorkspaceSystemSettingsOpener>(m_workspace),
    };
    // The scheduler, executor and major version go into System, and the services are moved in,
    // leaving the moved-from locals above empty.
    auto session = std::make_unique<QuilletSession>(
        QuilletSession::System{m_platform.scheduler, m_platform.executor, operatingSystemMajorVersion},
        std::move(services));
    record(QStringLiteral("QuilletSession"));
    // Start is the last step, once every service is in place, and receives the host's Spaces
    // preferences path read at the beginning.
    session->start(spacesConfigurationFilePath);
    record(QStringLiteral("QuilletSession.start"));
    return session;
}

// Calls the platform's factory, which the constructor guarantees is set. The label is built now
// from the session's runtime and state store. The view factory captures this and the session by
// reference, so both must exist whenever the presenter calls it. VerrowDelegate declares its menu
// bar after its session, so the menu bar is destroyed first.
std::unique_ptr<MenuBarPresenting> VerrowApp::startMenuBar(QuilletSession &session)
{
    std::unique_ptr<MenuBarPresenting> menuBar = m_platform.makeMenuBarPresenter();
    menuBar->start([this, &session] { return makeMenuBarView(session); },
                   CurrentDesktopMenuBarLabel(session.runtime(), session.desktopStateStore()));
    return menuBar;
}

std::unique_ptr<QuilletMenuBarView> VerrowApp::makeMenuBarView(QuilletSession &session)
{
    // Dereferences m_navigation, so makeSession must have run first. Each call builds a new view
    // over the same session. The quit it connects emits aboutToQuit, which main wires to
    // VerrowDelegate::applicationWillTerminate.
    auto view = std::make_unique<QuilletMenuBarView>(session.runtime(), session.desktopStateStore(),
                                                     session.updateController(), *m_navigation, m_platform.scheduler);
    // Quit ends the application the usual way, which takes the menu bar down.
    QObject::connect(view.get(), &QuilletMenuBarView::quitRequested, QCoreApplication::instance(),
                     &QCoreApplication::quit);
    return view;
}
