#pragma once

#include "Concurrency/Scheduler.h"
#include "QuilletKit/Permissions/AccessibilityGateViewState.h"
#include "QuilletKit/Permissions/ApplicationActivating.h"
#include "QuilletKit/Permissions/PermissionStatusCoordinator.h"

#include <QObject>

#include <memory>

namespace QuilletKit {

class AccessibilityPermissionGateWindow;
class SystemSettingsOpening;
class WindowServerAPI;

// The permission gate: while accessibility access is missing, a floating window asks for it. The trust state is
// polled for the whole life of the application; when access is granted the window turns into a short
// confirmation and then goes away, and whenever access is lost again the same window comes back. While the window
// shows, the application presents itself as a regular one, and the window floats above ordinary windows on every
// desktop, beside full-screen ones. The gate does not steer the overlay and never raises the system's own trust
// prompt. Main thread only; every timer runs on the given scheduler.
class AccessibilityPermissionGateController : public QObject
{
    Q_OBJECT

public:
    // The window's collection behaviour: on every desktop, beside full-screen windows.
    static constexpr quint64 windowCollectionBehavior = 257;

    AccessibilityPermissionGateController(PermissionStatusCoordinator permissionStatusCoordinator,
                                          Concurrency::Duration pollInterval,
                                          Concurrency::Duration grantedDisplayDuration,
                                          Concurrency::Scheduler &scheduler,
                                          std::shared_ptr<SystemSettingsOpening> settingsOpener,
                                          std::shared_ptr<ApplicationActivating> application,
                                          std::shared_ptr<WindowServerAPI> windowServer, QObject *parent = nullptr);
    ~AccessibilityPermissionGateController() override;

    // Once: asks at once (the window may show before this returns), then every poll interval.
    void start();
    // Ends the polling; the window and a running confirmation are left as they are.
    void stop();

    bool isPresenting() const { return m_isPresenting; }
    bool isShowingGranted() const { return m_isShowingGranted; }
    AccessibilityGateViewState &viewState() { return m_viewState; }
    // None until the gate first shows; then the same window for good.
    AccessibilityPermissionGateWindow *window() const { return m_window.get(); }

Q_SIGNALS:
    // A poll found access missing where the last one found it granted (or none had asked yet).
    void accessFoundMissing();

private:
    void schedulePoll();
    void evaluate();
    void handleGranted();
    void presentGate();
    void dismissGate();
    void makeWindow();
    void handleOpenSettings();

    PermissionStatusCoordinator m_permissionStatusCoordinator;
    Concurrency::Duration m_pollInterval;
    Concurrency::Duration m_grantedDisplayDuration;
    Concurrency::Scheduler &m_scheduler;
    std::shared_ptr<SystemSettingsOpening> m_settingsOpener;
    std::shared_ptr<ApplicationActivating> m_application;
    std::shared_ptr<WindowServerAPI> m_windowServer;
    AccessibilityGateViewState m_viewState;
    std::unique_ptr<AccessibilityPermissionGateWindow> m_window;
    Concurrency::TaskHandle m_pollTask;
    Concurrency::TaskHandle m_grantedTask;
    bool m_isPresenting = false;
    bool m_isShowingGranted = false;
    ApplicationActivationPolicy m_restingActivationPolicy = ApplicationActivationPolicy::accessory;
};

} // namespace QuilletKit
