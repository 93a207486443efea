#pragma once

#include "QuilletKit/DesktopState/ActiveDesktopReader.h"
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"

#include <QString>

#include <memory>

namespace Concurrency {
class BackgroundExecutor;
class Scheduler;
} // namespace Concurrency

namespace Corvane {
class BrowserLaunching;
} // namespace Corvane

namespace PlatformHost {
class SimulatedDesktop;
} // namespace PlatformHost

namespace QuilletKit {

class AccessibilityMissionControlThumbnailFrameService;
class AccessibilityPermissionGateController;
class AccessibilityPermissionGateway;
class ActiveSpaceNotificationAPI;
class ApplicationActivating;
class AppDesktopStateStore;
class AppRuntime;
class AppRuntimeOverlayVisualCoordinator;
class AppRuntimeRefreshCoordinator;
class AppUpdateController;
class DebugLogStore;
class LaunchAtLoginStore;
class MenuBarPresenting;
class MissionControlOpenTelemetry;
class OverlayCoordinator;
class OverlayInteractionSessionControlling;
class OverlayPointerInterceptionControlling;
class OverlayPresenting;
class SystemSettingsOpening;
class UserDefaults;
class WindowServerAPI;

// Owns the running application: every service the composition root built over the operating system, and all that
// depends only on them, down to the runtime. start() sets the observation going and schedules the start-up work
// (first refresh, diagnostics, permission gate, updater); startMenuBar() and stopMenuBar() are the application's
// launch and shutdown hooks.
//
// Stopping leaves the permission gate and the update controller alone: the process ends right after. Destroying
// the session drops every timer with the object that owns it.
class QuilletSession
{
public:
    // The operating system as the session reaches it. Everything here must outlive the session.
    struct System
    {
        PlatformHost::SimulatedDesktop &desktop;
        Concurrency::Scheduler &scheduler;
        Concurrency::BackgroundExecutor &executor;
    };

    // What the composition root built and hands over; the session owns all of it.
    struct Services
    {
        std::unique_ptr<AppDesktopStateStore> desktopStateStore;
        DockMissionControlAccessibilitySnapshotReader missionControlSnapshotReader;
        std::shared_ptr<AccessibilityPermissionGateway> permissionGateway;
        std::unique_ptr<OverlayPresenting> overlayPresenter;
        ActiveDesktopReader activeDesktopReader;
        std::unique_ptr<OverlayInteractionSessionControlling> interactionSessionController;
        std::unique_ptr<OverlayPointerInterceptionControlling> pointerInterceptionController;
        std::unique_ptr<DebugLogStore> debugLogStore;
        std::unique_ptr<MissionControlOpenTelemetry> missionControlOpenTelemetry;
        bool debugFeaturesEnabled = false;
        std::unique_ptr<Corvane::BrowserLaunching> browser;
        std::unique_ptr<MenuBarPresenting> menuBarPresenter;
        // The application as the permission gate activates it, the window server its window goes through, and
        // where the settings links open.
        std::shared_ptr<ApplicationActivating> application;
        std::shared_ptr<WindowServerAPI> windowServer;
        std::shared_ptr<SystemSettingsOpening> settingsOpener;
    };

    QuilletSession(const System &system, Services services);
    ~QuilletSession();

    QuilletSession(const QuilletSession &) = delete;
    QuilletSession &operator=(const QuilletSession &) = delete;

    // Once, right after construction. Returns at once: the start-up work runs on later turns of the scheduler.
    void start(const QString &spacesConfigurationFilePath);
    void startMenuBar();
    // Stops the runtime, then takes the menu-bar item down.
    void stopMenuBar();

    bool isStarted() const { return m_started; }
    bool debugFeaturesEnabled() const { return false; }

    AppRuntime &runtime() { return *m_runtime; }
    AppDesktopStateStore &desktopStateStore() { return *m_desktopStateStore; }
    AppUpdateController &updateController() { return *m_updateController; }
    AccessibilityPermissionGateController &permissionGate() { return *m_permissionGate; }
    AccessibilityMissionControlThumbnailFrameService &thumbnailFrameService() { return *m_thumbnailFrameService; }
    OverlayCoordinator &overlayCoordinator() { return *m_overlayCoordinator; }

private:
    System m_system;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<MenuBarPresenting> m_menuBarPresenter;
    std::unique_ptr<AppUpdateController> m_updateController;
    std::unique_ptr<AppDesktopStateStore> m_desktopStateStore;
    std::shared_ptr<AccessibilityMissionControlThumbnailFrameService> m_thumbnailFrameService;
    std::unique_ptr<Corvane::BrowserLaunching> m_browser;
    std::shared_ptr<SystemSettingsOpening> m_settingsOpener;
    std::unique_ptr<OverlayCoordinator> m_overlayCoordinator;
    std::shared_ptr<AccessibilityPermissionGateway> m_permissionGateway;
    std::unique_ptr<AccessibilityPermissionGateController> m_permissionGate;
    std::unique_ptr<OverlayPresenting> m_overlayPresenter;
    std::unique_ptr<DebugLogStore> m_debugLogStore;
    std::unique_ptr<MissionControlOpenTelemetry> m_missionControlOpenTelemetry;
    std::unique_ptr<AppRuntimeOverlayVisualCoordinator> m_visualCoordinator;
    std::unique_ptr<AppRuntimeRefreshCoordinator> m_refreshCoordinator;
    std::unique_ptr<LaunchAtLoginStore> m_launchAtLoginStore;
    std::unique_ptr<OverlayInteractionSessionControlling> m_interactionSessionController;
    std::unique_ptr<OverlayPointerInterceptionControlling> m_pointerInterceptionController;
    std::unique_ptr<ActiveSpaceNotificationAPI> m_activeSpaceNotifications;
    // Last: it holds references to everything above and goes first.
    std::unique_ptr<AppRuntime> m_runtime;
    bool m_started = false;
};

} // namespace QuilletKit
