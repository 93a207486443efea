#pragma once

#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"

#include <QString>

#include <memory>

namespace Concurrency {
class BackgroundExecutor;
class Scheduler;
} // namespace Concurrency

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
class MissionControlOpenTelemetry;
class OverlayCoordinator;
class OverlayInteractionSessionControlling;
class OverlayPointerInterceptionControlling;
class OverlayPresenting;
class SystemSettingsOpening;
class UserDefaults;
class WindowServerAPI;
class WorkspaceLaunchNotificationAPI;

// Owns the running application: every service the composition root built over the operating system, and all that
// depends only on them, down to the runtime. start() sets the observation going and schedules the start-up work
// (first refresh, diagnostics, permission gate, updater); stop() is the application's shutdown hook.
//
// Stopping leaves the permission gate and the update controller alone: the process ends right after. Destroying
// the session drops every timer with the object that owns it.
class QuilletSession
{
public:
    // The operating system as the session reaches it. Everything here must outlive the session.
    struct System
    {
        Concurrency::Scheduler &scheduler;
        Concurrency::BackgroundExecutor &executor;
        int operatingSystemMajorVersion = 0;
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
        std::unique_ptr<ActiveSpaceNotificationAPI> activeSpaceNotifications;
        std::shared_ptr<WorkspaceLaunchNotificationAPI> launchNotifications;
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
    // Stops the runtime.
    void stop();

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
    std::unique_ptr<AppUpdateController> m_updateController;
    std::unique_ptr<AppDesktopStateStore> m_desktopStateStore;
    std::shared_ptr<AccessibilityMissionControlThumbnailFrameService> m_thumbnailFrameService;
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
    std::shared_ptr<WorkspaceLaunchNotificationAPI> m_launchNotifications;
    // Last: it holds references to everything above and goes first.
    std::unique_ptr<AppRuntime> m_runtime;
    bool m_started = false;
};

} // namespace QuilletKit
