/*
 * Runs one overlay interaction session: capturing the keyboard, giving focus back to the Dock, and
 * repairing clicks in Mission Control. `begin` creates a keyboard capture whose callbacks reach
 * this controller through a `QPointer` guard and are forwarded to the weakly held delegate. A
 * restore request starts numbered Dock activation attempts that retry on the scheduler under a
 * fresh ID, and any newer request, resignation or `end` cancels them. A repair posts a desktop
 * click at once and stashes a target that `end` activates. An optional output tracker records
 * calls, and the `simulate_` methods drive input and focus loss directly.
 */
#include "QuilletKit/Overlay/Editing/AppKitOverlayInteractionSessionController.h"

#include "Concurrency/Scheduler.h"
#include "QuilletKit/Overlay/Editing/OverlayKeyboardCapture.h"

#include <QPointer>

namespace QuilletKit {

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString activationText(MissionControlClickRepair::Activation activation)
{
    // Any activation other than `dockItem` is logged as "none".
    return activation == MissionControlClickRepair::Activation::dockItem ? QStringLiteral("dockItem")
                                                                         : QStringLiteral("none");
}

} // namespace

AppKitOverlayInteractionSessionController::AppKitOverlayInteractionSessionController(SystemInterfaces interfaces,
                                                                                     Concurrency::Scheduler &scheduler,
                                                                                     DebugLogger debugLogger,
                                                                                     QObject *parent)
    : QObject(parent)
    , m_debugLogger(std::move(debugLogger))
    , m_interfaces(std::move(interfaces))
    , m_scheduler(scheduler)
{
    // All four system interfaces are required, because the methods dereference them without
    // checks.
    Q_ASSERT(m_interfaces.dockActivation && m_interfaces.interactionSystem && m_interfaces.quartz &&
             m_interfaces.missionControlRepair);
}

AppKitOverlayInteractionSessionController::~AppKitOverlayInteractionSessionController() = default;

std::unique_ptr<AppKitOverlayInteractionSessionController> AppKitOverlayInteractionSessionController::create_null(
    Concurrency::Scheduler &scheduler, bool missionControlActivationAccepted, bool repairTargetAvailable,
    bool repairClickAccepted, bool repairActivationAccepted)
{
    // Each flag sets what the matching stub reports. An empty logger makes `trace` a no-op.
    return std::make_unique<AppKitOverlayInteractionSessionController>(
        SystemInterfaces{std::make_shared<StubbedDockActivationAPI>(missionControlActivationAccepted),
                         std::make_shared<StubbedOverlayInteractionSystemAPI>(),
                         std::make_shared<StubbedOverlayInteractionQuartzAPI>(),
                         std::make_shared<StubbedMissionControlRepairAPI>(repairTargetAvailable, repairClickAccepted,
                                                                          repairActivationAccepted)},
        scheduler, DebugLogger());
}

std::shared_ptr<const OverlayInteractionOutputTracker>
AppKitOverlayInteractionSessionController::track_interactionOutput()
{
    // The tracker is created on first request and the same one is returned after that. Until then,
    // every counting step is skipped.
    if (!m_outputTracker) {
        m_outputTracker = std::make_shared<OverlayInteractionOutputTracker>();
    }
    return m_outputTracker;
}

void AppKitOverlayInteractionSessionController::trace(const QString &line) const
{
    if (m_debugLogger) {
        m_debugLogger(line);
    }
}

QString AppKitOverlayInteractionSessionController::stateDescription() const
{
    return OverlayKeyboardCapture::stateDescription(*m_interfaces.interactionSystem);
}

void AppKitOverlayInteractionSessionController::beginOverlayInteractionSession(
    WeakInterface<OverlayInteractionSessionDelegate> delegate)
{
    if (m_outputTracker) {
        ++m_outputTracker->beginCount;
    }
    // A second begin replaces the keyboard capture and the delegate; a pending restore and repair target stay.
    if (m_keyboardCapture) {
        // The old capture is stopped before it is replaced, so two captures never run at once.
        m_keyboardCapture->stop();
    }
    m_delegate = delegate;
    // Callbacks that fire after the controller is destroyed do nothing, and input callbacks then
    // report the event as unhandled.
    QPointer<AppKitOverlayInteractionSessionController> guard(this);
    m_keyboardCapture = std::make_shared<OverlayKeyboardCapture>(
        m_interfaces.interactionSystem, m_interfaces.quartz, m_scheduler,
        [guard](const QString &line) {
            if (guard) {
                guard->trace(line);
            }
        },
        [guard] {
            if (guard) {
                guard->applicationResignedActive();
            }
        },
        [guard](OverlayInputEventSource source, const QString &chars, quint16 keyCode, OverlayKeyModifiers modifiers) {
            return guard && guard->deliverInput(source, chars, keyCode, modifiers);
        });
    // Logged before `start()` so that "begin" comes before anything the capture logs as it starts.
    trace(QStringLiteral("[session] begin"));
    m_keyboardCapture->start();
}

void AppKitOverlayInteractionSessionController::applicationResignedActive()
{
    // While a hand-back to the Dock is in progress, resigning is the hand-back itself, not a lost focus.
    if (m_pendingRestoreAttemptID) {
        // The first resignation during a restore is taken as the hand-back. It also cancels
        // further retries, and the delegate is not told.
        m_pendingRestoreAttemptID.reset();
        return;
    }
    if (OverlayInteractionSessionDelegate *delegate = m_delegate.get()) {
        delegate->overlayInteractionSessionDidLoseFocus();
    }
}

bool AppKitOverlayInteractionSessionController::deliverInput(OverlayInputEventSource source, const QString &chars,
                                                             quint16 keyCode, OverlayKeyModifiers modifiers)
{
    OverlayInteractionSessionDelegate *delegate = m_delegate.get();
    // With no delegate, or one that declines, the input counts as unhandled.
    return delegate && delegate->overlayInteractionSessionDidReceiveInput(source, chars, keyCode, modifiers);
}

void AppKitOverlayInteractionSessionController::focusOverlayTextInput()
{
    if (m_outputTracker) {
        ++m_outputTracker->focusCount;
    }
    trace(QStringLiteral("[session] focus-overlay-text-input appActive=") +
          boolText(m_interfaces.interactionSystem->isApplicationActive()));
    // Brings the application forward so the overlay's text input receives the keystrokes.
    m_interfaces.interactionSystem->activateApplication();
}

void AppKitOverlayInteractionSessionController::restoreMissionControlInteraction()
{
    if (m_outputTracker) {
        ++m_outputTracker->restoreCount;
    }
    // A newer request supersedes an attempt still retrying.
    const QUuid attemptID = QUuid::createUuid();
    m_pendingRestoreAttemptID = attemptID;
    trace(QStringLiteral("[session] restore-mission-control-interaction requested state=") + stateDescription());
    performRestoreAttempt(attemptID, 1);
}

void AppKitOverlayInteractionSessionController::performRestoreAttempt(const QUuid &attemptID, int attempt)
{
    if (m_pendingRestoreAttemptID != attemptID) {
        return;
    }
    // `nullopt` means no Dock was found. Otherwise the value says whether the Dock accepted
    // activation.
    const std::optional<bool> accepted = m_interfaces.dockActivation->activate();
    const QString prefix =
        QStringLiteral("[session] restore-mission-control-interaction attempt=") + QString::number(attempt);
    if (!accepted) {
        trace(prefix + QStringLiteral(" dock-missing"));
        m_pendingRestoreAttemptID.reset();
        return;
    }
    trace(prefix + QStringLiteral(" dock-activate=") + boolText(*accepted) + QStringLiteral(" state=") +
          stateDescription());
    // The application may resign while the Dock takes over, which clears the attempt before it could retry.
    if (m_pendingRestoreAttemptID != attemptID) {
        return;
    }
    // A retry happens only if the Dock accepted but this application is still active and the limit
    // has not been reached. With a limit of N, attempts run 1 through N at most.
    if (*accepted && m_interfaces.interactionSystem->isApplicationActive() && attempt < maximumRestoreAttempts) {
        QPointer<AppKitOverlayInteractionSessionController> guard(this);
        // The retry reuses the same ID, so a newer request, a resignation or `end` in the meantime
        // cancels it.
        m_scheduler.after(restoreRetryDelay, [guard, attemptID, attempt] {
            if (guard) {
                guard->performRestoreAttempt(attemptID, attempt + 1);
            }
        });
        return;
    }
    // The attempt was rejected, the application already resigned, or the limit was reached.
    m_pendingRestoreAttemptID.reset();
}

void AppKitOverlayInteractionSessionController::repairMissionControlClick(const MissionControlClickRepair &repair)
{
    if (m_outputTracker) {
        m_outputTracker->missionControlRepairs.append(repair);
    }
    // A repair that is not on the Dock clears an earlier Dock item.
    m_pendingRepairTarget = m_interfaces.missionControlRepair->captureTarget(repair);
    const std::optional<QPointF> posted =
        m_interfaces.missionControlRepair->postDesktopClick(repair.desktopRawLocation);
    // The pointer goes back to its source location whether or not the click was posted.
    m_interfaces.missionControlRepair->restorePointer(repair.sourceRawLocation);
    if (m_outputTracker) {
        m_outputTracker->missionControlRepairClickResults.append(posted.has_value());
        if (posted) {
            m_outputTracker->postedMissionControlDesktopLocations.append(*posted);
        }
        ++m_outputTracker->repairPointerRestoreCount;
        m_outputTracker->restoredRepairPointerLocations.append(repair.sourceRawLocation);
    }
    trace(QStringLiteral("[session] mission-control-repair activation=") + activationText(repair.activation) +
          QStringLiteral(" posted=") + boolText(posted.has_value()));
}

void AppKitOverlayInteractionSessionController::endOverlayInteractionSession()
{
    if (m_outputTracker) {
        ++m_outputTracker->endCount;
    }
    // Ending cancels any restore retries still scheduled.
    m_pendingRestoreAttemptID.reset();
    // Taking the target clears it, so a second `end` cannot activate it again.
    const std::optional<MissionControlRepairTarget> target = std::exchange(m_pendingRepairTarget, std::nullopt);
    if (m_keyboardCapture) {
        m_keyboardCapture->stop();
        m_keyboardCapture.reset();
    }
    // With the delegate cleared, any later input is reported as unhandled.
    m_delegate = {};
    trace(QStringLiteral("[session] end"));
    if (!target) {
        return;
    }
    // A click on a Dock item while Mission Control was open reaches the item only now.
    const bool activated = m_interfaces.missionControlRepair->activate(*target);
    if (activated && m_outputTracker) {
        // Only successful activations are recorded.
        m_outputTracker->activatedRepairTargets.append(target->activation);
    }
    trace(QStringLiteral("[session] mission-control-repair-target activation=") + activationText(target->activation) +
          QStringLiteral(" activated=") + boolText(activated));
}

bool AppKitOverlayInteractionSessionController::simulate_inputEvent(OverlayInputEventSource source,
                                                                    const QString &chars, quint16 keyCode,
                                                                    OverlayKeyModifiers modifiers)
{
    // Uses the same delivery path as input from the keyboard capture.
    return deliverInput(source, chars, keyCode, modifiers);
}

void AppKitOverlayInteractionSessionController::simulate_focusLoss()
{
    // Goes to the delegate directly, skipping the pending-restore check in
    // `applicationResignedActive`.
    if (OverlayInteractionSessionDelegate *delegate = m_delegate.get()) {
        delegate->overlayInteractionSessionDidLoseFocus();
    }
}

} // namespace QuilletKit
