/*
 * Drives the permission gate as a small state machine over two flags: m_isPresenting means the
 * window is up, and m_isShowingGranted means the confirmation is running, which can only happen
 * while presenting. Every poll calls evaluate, which passes the availability answer to
 * handleGranted or presentGate; the confirmation timer ends in dismissGate. The window is made on
 * its first presentation and after that is only hidden and shown again. The activation policy read
 * in start is the one dismissGate restores.
 */
#include "QuilletKit/Permissions/AccessibilityPermissionGateController.h"

#include "QuilletKit/Permissions/AccessibilityPermissionGateWindow.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"
#include "QuilletKit/Platform/WindowServerAPI.h"

#include <QPointer>

namespace QuilletKit {

// Fails the build if the numeric constant in the header stops equalling the two window server
// flags combined.
static_assert(AccessibilityPermissionGateController::windowCollectionBehavior ==
              (WindowServerAPI::canJoinAllSpaces | WindowServerAPI::fullScreenAuxiliary));

AccessibilityPermissionGateController::AccessibilityPermissionGateController(
    PermissionStatusCoordinator permissionStatusCoordinator, Concurrency::Duration pollInterval,
    Concurrency::Duration grantedDisplayDuration, Concurrency::Scheduler &scheduler,
    std::shared_ptr<SystemSettingsOpening> settingsOpener, std::shared_ptr<ApplicationActivating> application,
    std::shared_ptr<WindowServerAPI> windowServer, QObject *parent)
    : QObject(parent)
    , m_permissionStatusCoordinator(std::move(permissionStatusCoordinator))
    , m_pollInterval(pollInterval)
    , m_grantedDisplayDuration(grantedDisplayDuration)
    , m_scheduler(scheduler)
    , m_settingsOpener(std::move(settingsOpener))
    , m_application(std::move(application))
    , m_windowServer(std::move(windowServer))
{
    Q_ASSERT(m_pollInterval > Concurrency::Duration::zero());
    Q_ASSERT(m_settingsOpener && m_application && m_windowServer);
}

AccessibilityPermissionGateController::~AccessibilityPermissionGateController()
{
    m_pollTask.cancel();
    m_grantedTask.cancel();
}

void AccessibilityPermissionGateController::start()
{
    // Read before evaluate can switch the policy to regular, so dismissGate later restores the
    // policy the application had at start.
    m_restingActivationPolicy = m_application->activationPolicy();
    evaluate();
    schedulePoll();
}

void AccessibilityPermissionGateController::stop()
{
    m_pollTask.cancel();
    m_pollTask = {};
}

void AccessibilityPermissionGateController::schedulePoll()
{
    m_pollTask = m_scheduler.after(m_pollInterval, [guard = QPointer(this)] {
        if (!guard) {
            return;
        }
        // Re-armed first, so the period does not stretch by the time one question takes.
        guard->schedulePoll();
        guard->evaluate();
    });
}

void AccessibilityPermissionGateController::evaluate()
{
    if (m_permissionStatusCoordinator.overlayAvailability().isAvailable()) {
        handleGranted();
    } else {
        presentGate();
    }
}

void AccessibilityPermissionGateController::handleGranted()
{
    // Access granted before the gate ever showed needs no window at all.
    if (!m_isPresenting || m_isShowingGranted) {
        return;
    }
    // Only the first granted answer while presenting gets here; later ones return above instead of
    // starting another timer.
    m_isShowingGranted = true;
    m_viewState.setGranted(true);
    m_grantedTask = m_scheduler.after(m_grantedDisplayDuration, [guard = QPointer(this)] {
        if (guard) {
            guard->dismissGate();
        }
    });
}

void AccessibilityPermissionGateController::presentGate()
{
    // Emitted only on a change of state: on the first missing answer, after a dismissal, or when
    // access is lost during the confirmation. Further missing answers while the request shows stay
    // silent.
    if (m_isShowingGranted || !m_isPresenting) {
        Q_EMIT accessFoundMissing();
    }
    if (m_isShowingGranted) {
        // Lost again before the confirmation ended: ask again in the same window, which stays.
        m_grantedTask.cancel();
        m_grantedTask = {};
        m_isShowingGranted = false;
        m_viewState.setGranted(false);
    }
    // A window already up is neither moved back to the middle nor brought forward again.
    if (m_isPresenting) {
        return;
    }
    m_isPresenting = true;
    m_viewState.setGranted(false);
    if (!m_window) {
        makeWindow();
    }
    if (m_application->activationPolicy() != ApplicationActivationPolicy::regular) {
        m_application->setActivationPolicy(ApplicationActivationPolicy::regular);
    }
    m_window->show();
    m_window->centerOnScreen();
    m_application->activateIgnoringOtherApps();
    m_windowServer->makeKeyAndOrderFront(m_window.get());
}

void AccessibilityPermissionGateController::dismissGate()
{
    // Clears the confirmation state even when nothing is presenting, so m_isShowingGranted cannot
    // stay set after the timer.
    m_grantedTask.cancel();
    m_grantedTask = {};
    m_isShowingGranted = false;
    if (!m_isPresenting) {
        return;
    }
    m_isPresenting = false;
    m_window->hide();
    m_viewState.setGranted(false);
    // Returns the application to the policy saved in start, undoing the switch to regular made in
    // presentGate.
    m_application->setActivationPolicy(m_restingActivationPolicy);
}

void AccessibilityPermissionGateController::makeWindow()
{
    const QPointer guard(this);
    // The open-settings callback goes through a QPointer, so a click after the controller is gone
    // does nothing; the quit callback holds its own reference to the application instead.
    m_window = std::make_unique<AccessibilityPermissionGateWindow>(
        m_viewState,
        [guard] {
            if (guard) {
                guard->handleOpenSettings();
            }
        },
        [application = m_application] { application->terminate(); });
    m_windowServer->setLevel(m_window.get(), WindowServerAPI::floatingWindowLevel);
    m_windowServer->setCollectionBehavior(m_window.get(), windowCollectionBehavior);
}

void AccessibilityPermissionGateController::handleOpenSettings()
{
    // Asked again at the click rather than reusing the last poll, because the answer also supplies
    // the settings address to open.
    const OverlayAvailability availability = m_permissionStatusCoordinator.overlayAvailability();
    // Granted meanwhile: the next poll shows the confirmation, so there is nothing left to open.
    if (availability.isAvailable()) {
        return;
    }
    m_settingsOpener->openSettings(availability.settingsUrl());
}

} // namespace QuilletKit
