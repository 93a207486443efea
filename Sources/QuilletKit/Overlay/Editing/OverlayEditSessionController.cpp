/*
 * Drives a rename from a click on a desktop label through to its commit and the return of the
 * keyboard to Mission Control. A session goes from inactive to passiveIdle on begin. A pointer hit
 * on a label's toggle moves it to editing under the coordinator's activation token. Submit, a lost
 * focus or an outside click commit the draft and go back to passiveIdle, while ending the session
 * goes to inactive. Follow-up work is posted to the scheduler through `guarded`, so it is skipped
 * once the controller is destroyed, and deferred steps compare the current phase with a captured
 * one so that stale work drops out. Keys from the key tap edit the draft directly until a local
 * key shows that the text field has the keyboard.
 */
#include "QuilletKit/Overlay/Editing/OverlayEditSessionController.h"

#include "Concurrency/Scheduler.h"
#include "QuilletKit/DesktopIdentity/UserPerceivedText.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"

#include <QPointer>

namespace QuilletKit {

namespace {

constexpr quint16 returnKeyCode = 36;
constexpr quint16 deleteKeyCode = 51;

// Runs the completion only when one was given, so callers may pass an empty function.
void finish(const std::function<void()> &done)
{
    if (done) {
        done();
    }
}

// The key text of a Return, a line feed and a tab: the escapes stand for control characters, not typed text.
const QString escapedReturn = QStringLiteral("\\r");
const QString escapedLineFeed = QStringLiteral("\\n");
const QString escapedTab = QStringLiteral("\\t");

// The printable part of a key's text: every scalar above 31 except DEL.
QString printableText(const QString &chars)
{
    // Example: text holding "a", a tab (9) and "é" keeps "aé".
    QString kept;
    for (const char32_t scalar : chars.toUcs4()) {
        if (scalar > 31 && scalar != 127) {
            kept.append(QString::fromUcs4(&scalar, 1));
        }
    }
    return kept;
}

} // namespace

OverlayEditSessionController::OverlayEditSessionController(OverlayCoordinator &coordinator,
                                                           std::unique_ptr<OverlayEditSessionOwning> owner,
                                                           OverlayInteractionSessionControlling &interactionSession,
                                                           OverlayPointerInterceptionControlling &pointerInterception,
                                                           Concurrency::Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_owner(std::move(owner))
    , m_interactionSession(interactionSession)
    , m_pointerInterception(pointerInterception)
    , m_scheduler(scheduler)
{
    // Every flow reports through the owner, so one is required.
    Q_ASSERT(m_owner);
    // Registers this controller with the coordinator as its edit request handler.
    m_coordinator.setEditRequestHandler(this);
}

OverlayEditSessionController::~OverlayEditSessionController() = default;

void OverlayEditSessionController::spawn(std::function<void()> work)
{
    // Work never runs inline; it runs later on the scheduler, and only while the controller still
    // exists.
    m_scheduler.post(guarded(std::move(work)));
}

std::function<void()> OverlayEditSessionController::guarded(std::function<void()> work)
{
    // The QPointer turns null when the controller is destroyed, so a callback that outlives it
    // does nothing; an empty work is skipped as well.
    return [guard = QPointer<OverlayEditSessionController>(this), work = std::move(work)] {
        if (guard && work) {
            work();
        }
    };
}

void OverlayEditSessionController::traceEditFlow(const DesktopIdentity &identity, qint64 token, const QString &stage)
{
    // Each stage string starts with a space so that it joins after the token.
    m_owner->logOverlayEditSession(QStringLiteral("[edit-flow] id=") + identity.rawValue() + QStringLiteral(" token=") +
                                   QString::number(token) + stage);
}

void OverlayEditSessionController::clearInputState()
{
    m_activeInputToken.reset();
    m_activeInputSource.reset();
    m_pendingQuartzDuplicate.reset();
}

void OverlayEditSessionController::rearmPointerInterceptionIfNeeded()
{
    // When the session is inactive or the overlay does not allow it, no regions are captured at
    // all.
    if (m_phase.kind == SessionPhase::Kind::inactive || !m_allowsPointerInterception) {
        m_pointerInterception.disarm();
        return;
    }
    // Which label carries the commit toggle and the swatches follows from the layouts' editing flags alone.
    QList<OverlayInteractionRegion> regions;
    for (const OverlayDesktopLayout &layout : std::as_const(m_latestLayouts)) {
        regions.append(layout.interactionRegions());
    }
    QList<OverlayDesktopRegion> desktopRegions;
    for (const OverlayDesktop &desktop : std::as_const(m_latestDesktops)) {
        const std::optional<DesktopIdentity> &identity = desktop.identity().identity();
        // A desktop without an identity or a thumbnail frame gets no desktop region.
        if (identity && desktop.thumbnailFrame()) {
            desktopRegions.append({*identity, *desktop.thumbnailFrame(), desktop.displayPosition()});
        }
    }
    // Lines from the interception are posted rather than logged inline, and are dropped once the
    // controller is gone.
    auto log = [this, guard = QPointer<OverlayEditSessionController>(this)](const QString &line) {
        if (guard) {
            spawn([this, line] { m_owner->logOverlayEditSession(line); });
        }
    };
    // Each arm passes the full current regions, so this runs again after every change of layouts
    // or phase.
    m_pointerInterception.arm(regions, desktopRegions, this, std::move(log));
}

void OverlayEditSessionController::beginSession()
{
    // A begin while a session is already running is ignored.
    if (m_phase.kind != SessionPhase::Kind::inactive) {
        return;
    }
    m_phase = SessionPhase::of(SessionPhase::Kind::passiveIdle);
    // The interaction session is started before the pointer interception is armed.
    m_interactionSession.beginOverlayInteractionSession(this);
    rearmPointerInterceptionIfNeeded();
}

void OverlayEditSessionController::syncPresentedOverlay(const QList<OverlayDesktop> &desktops,
                                                        const QList<OverlayDesktopLayout> &layouts,
                                                        bool allowsPointerInterception)
{
    m_latestDesktops = desktops;
    m_latestLayouts = layouts;
    m_allowsPointerInterception = allowsPointerInterception;
    rearmPointerInterceptionIfNeeded();
}

void OverlayEditSessionController::takeOwnerSnapshot()
{
    OverlayEditSessionSnapshot snapshot = m_owner->currentOverlaySnapshot();
    m_latestDesktops = std::move(snapshot.desktops);
    m_latestLayouts = std::move(snapshot.layouts);
}

void OverlayEditSessionController::refreshPassiveOverlay(std::function<void()> done)
{
    takeOwnerSnapshot();
    // The completion is guarded, so it is skipped if the controller is destroyed before the
    // visuals finish.
    m_owner->syncOverlayVisuals(m_latestLayouts, guarded(std::move(done)));
}

void OverlayEditSessionController::overlayPointerInterceptionDidReceive(const OverlayPointerEvent &event)
{
    if (const auto *hit = std::get_if<OverlayPointerEvents::InteractionHit>(&event)) {
        const OverlayInteractionRegion region = hit->region;
        if (const auto *begin = std::get_if<OverlayInteractionRegion::BeginEditing>(&region.kind)) {
            // A toggle hit starts editing synchronously, unlike the other hits, which are posted.
            beginPointerCaptureEditing(region.identity, begin->existingName);
        } else if (const auto *color = std::get_if<OverlayInteractionRegion::SelectOverlayColor>(&region.kind)) {
            // Any shown desktop can change colour; the phase plays no part.
            spawn([this, slotID = color->slotID, identity = region.identity] {
                m_coordinator.selectOverlayColor(
                    slotID, identity,
                    guarded([this] { refreshPassiveOverlay([this] { rearmPointerInterceptionIfNeeded(); }); }));
            });
        } else {
            // Any other region kind submits for that label; `submitActiveEdit` does nothing unless
            // that label is the one being edited.
            spawn([this, identity = region.identity] { submitActiveEdit(identity, {}); });
        }
    } else if (const auto *drop = std::get_if<OverlayPointerEvents::DesktopDragDrop>(&event)) {
        m_owner->commitVisibleSessionReorder(drop->identity, drop->location);
    } else if (std::holds_alternative<OverlayPointerEvents::OutsideStripMouseDown>(event)) {
        // An outside click only matters during an edit; the interception is disarmed before the
        // commit so no further clicks are captured.
        if (m_phase.kind == SessionPhase::Kind::editing) {
            finishAfterFocusLeft(m_phase, OverlayEditSessionOutcome::Kind::outsideStripInteraction, true);
        }
    } else if (const auto *repair = std::get_if<OverlayPointerEvents::RepairMissionControlClick>(&event)) {
        m_interactionSession.repairMissionControlClick(repair->repair);
    }
}

void OverlayEditSessionController::overlayInteractionSessionDidLoseFocus()
{
    // Only an open edit is finished; in passiveIdle a lost focus is ignored.
    if (m_phase.kind == SessionPhase::Kind::editing) {
        finishAfterFocusLeft(m_phase, OverlayEditSessionOutcome::Kind::focusLost, false);
    }
}

void OverlayEditSessionController::finishAfterFocusLeft(const SessionPhase &captured,
                                                        OverlayEditSessionOutcome::Kind outcome, bool disarmFirst)
{
    // The phase captured at the event must still be current when the posted work runs. If the edit
    // was submitted or another one began meanwhile, nothing happens, so one loss never finishes a
    // later edit.
    spawn([this, captured, outcome, disarmFirst] {
        if (m_phase != captured) {
            return;
        }
        if (disarmFirst) {
            m_pointerInterception.disarm();
        }
        // The commit uses focusLoss as its reason even for an outside click; only the reported
        // outcome differs. After the refresh the phase returns to passiveIdle and the regions are
        // rearmed, without handing the keyboard back to Mission Control.
        finishActiveEditIfNeeded(OverlayEditCommitReason::focusLoss, outcome, [this] {
            refreshPassiveOverlay([this] {
                m_phase = SessionPhase::of(SessionPhase::Kind::passiveIdle);
                rearmPointerInterceptionIfNeeded();
            });
        });
    });
}

void OverlayEditSessionController::beginPointerCaptureEditing(const DesktopIdentity &identity,
                                                              const QString &existingName)
{
    // A click on another label's toggle while an edit is open changes nothing.
    if (m_phase.kind != SessionPhase::Kind::passiveIdle || m_coordinator.activeEditActivationToken()) {
        return;
    }
    m_coordinator.beginEditing(identity, existingName, OverlayEditingActivationSource::pointerCapture);
    const std::optional<qint64> token = m_coordinator.activeEditActivationToken();
    // When the coordinator opens no edit, the phase stays passiveIdle and nothing else changes.
    if (!token) {
        return;
    }
    m_phase = SessionPhase::editing(identity, *token);
    // The input state is reset so that keys of an earlier edit cannot count as twins in this one.
    m_activeInputToken = *token;
    m_activeInputSource.reset();
    m_pendingQuartzDuplicate.reset();
    traceEditFlow(identity, *token, QStringLiteral(" stage=activation-request"));

    // The chain runs in order: report the outcome, take a fresh snapshot and sync the visuals,
    // request focus, then rearm in a separate posted step. Each step is guarded.
    const SessionPhase editing = m_phase;
    spawn([this, identity, editing] {
        const qint64 token = editing.token;
        m_owner->handleEditSessionOutcome(
            OverlayEditSessionOutcome::beganEditing(identity), guarded([this, identity, token, editing] {
                takeOwnerSnapshot();
                m_owner->syncOverlayVisuals(
                    m_latestLayouts, guarded([this, identity, token, editing] {
                        traceEditFlow(identity, token, QStringLiteral(" stage=overlay-presented"));
                        m_interactionSession.focusOverlayTextInput();
                        traceEditFlow(identity, token, QStringLiteral(" stage=focus-requested"));
                        // The captured regions follow the layouts that now show the edit: the commit toggle and the
                        // swatches in place of the plain toggle.
                        spawn([this, identity, token, editing] {
                            // The rearm is skipped if this edit has already ended or been
                            // replaced.
                            if (m_phase != editing) {
                                return;
                            }
                            traceEditFlow(identity, token, QStringLiteral(" stage=pointer-rearm"));
                            takeOwnerSnapshot();
                            rearmPointerInterceptionIfNeeded();
                        });
                    }));
            }));
    });
}

void OverlayEditSessionController::submitActiveEdit(const DesktopIdentity &identity, std::function<void()> done)
{
    // Both must agree, the phase editing this identity and the coordinator's active edit being it;
    // otherwise the completion runs at once.
    if (!m_phase.isEditing(identity) || m_coordinator.activeEditIdentity() != identity) {
        finish(done);
        return;
    }
    // The draft is read before the commit, so the submitted outcome carries the text as it stood
    // at submit time.
    const QString draft = m_coordinator.draftName();
    const qint64 token = m_phase.token;
    // No clicks are captured while the commit and refresh run; the interception is rearmed at the
    // end.
    m_pointerInterception.disarm();
    traceEditFlow(identity, token, QStringLiteral(" stage=submit-commit-start"));

    auto afterCommit = [this, identity, token, draft, done = std::move(done)] {
        traceEditFlow(identity, token, QStringLiteral(" stage=submit-commit-finished"));
        clearInputState();
        traceEditFlow(identity, token, QStringLiteral(" stage=submit-outcome-start"));
        m_owner->handleEditSessionOutcome(
            OverlayEditSessionOutcome::submitted(identity, draft), guarded([this, identity, token, done] {
                traceEditFlow(identity, token, QStringLiteral(" stage=submit-outcome-finished"));
                traceEditFlow(identity, token, QStringLiteral(" stage=submit-refresh-start"));
                refreshPassiveOverlay([this, identity, token, done] {
                    traceEditFlow(identity, token, QStringLiteral(" stage=submit-refresh-finished"));
                    traceEditFlow(identity, token, QStringLiteral(" stage=submit-restore-request"));
                    // The keyboard goes back to Mission Control only after the overlay shows the
                    // committed name.
                    m_interactionSession.restoreMissionControlInteraction();
                    traceEditFlow(identity, token, QStringLiteral(" stage=submit-restore-finished"));
                    m_phase = SessionPhase::of(SessionPhase::Kind::passiveIdle);
                    rearmPointerInterceptionIfNeeded();
                    finish(done);
                });
            }));
    };
    spawn([this, identity, afterCommit = std::move(afterCommit)] {
        // The edit may have changed meanwhile: the commit is then skipped, the rest still runs.
        if (m_coordinator.activeEditIdentity() == identity) {
            m_coordinator.commitActiveEdit(OverlayEditCommitReason::submit, guarded(afterCommit));
        } else {
            afterCommit();
        }
    });
}

void OverlayEditSessionController::finishActiveEditIfNeeded(OverlayEditCommitReason commitReason,
                                                            OverlayEditSessionOutcome::Kind outcome,
                                                            std::function<void()> done)
{
    // Without an open edit there is nothing to commit. The phase falls back to passiveIdle unless
    // the session has already ended, and the completion still runs.
    if (!m_coordinator.isEditing()) {
        clearInputState();
        if (m_phase.kind != SessionPhase::Kind::inactive) {
            m_phase = SessionPhase::of(SessionPhase::Kind::passiveIdle);
        }
        finish(done);
        return;
    }
    // The outcome is reported only after the commit completes, and the phase is reset before the
    // owner hears of it.
    m_coordinator.commitActiveEdit(commitReason, guarded([this, outcome, done = std::move(done)] {
                                       clearInputState();
                                       m_phase = SessionPhase::of(SessionPhase::Kind::passiveIdle);
                                       m_owner->handleEditSessionOutcome(OverlayEditSessionOutcome::of(outcome),
                                                                         guarded(done));
                                   }));
}

void OverlayEditSessionController::endSession(OverlayEditSessionEndReason reason, std::function<void()> done)
{
    // Ending an inactive session only runs the completion.
    if (m_phase.kind == SessionPhase::Kind::inactive) {
        finish(done);
        return;
    }
    // State is cleared and the interception disarmed before the interaction session ends and the
    // ended outcome is reported.
    auto end = [this, done = std::move(done)] {
        clearInputState();
        m_phase = SessionPhase::of(SessionPhase::Kind::inactive);
        m_pointerInterception.disarm();
        m_interactionSession.endOverlayInteractionSession();
        m_owner->handleEditSessionOutcome(OverlayEditSessionOutcome::of(OverlayEditSessionOutcome::Kind::ended),
                                          guarded(done));
    };
    if (reason == OverlayEditSessionEndReason::missionControlHidden) {
        // An edit that is open when Mission Control hides is committed with its current draft, never dropped.
        finishActiveEditIfNeeded(OverlayEditCommitReason::missionControlHidden,
                                 OverlayEditSessionOutcome::Kind::missionControlHidden, std::move(end));
    } else {
        // Any other reason ends at once; this path commits nothing.
        end();
    }
}

void OverlayEditSessionController::requestEditCommit(const DesktopIdentity &identity, OverlayEditCommitReason reason,
                                                     std::function<void()> done)
{
    // A request for an identity other than the active edit is ignored, but the completion still
    // runs.
    if (m_coordinator.activeEditIdentity() != identity) {
        finish(done);
        return;
    }
    switch (reason) {
    case OverlayEditCommitReason::submit:
        submitActiveEdit(identity, std::move(done));
        return;
    case OverlayEditCommitReason::focusLoss:
        m_pointerInterception.disarm();
        finishActiveEditIfNeeded(OverlayEditCommitReason::focusLoss, OverlayEditSessionOutcome::Kind::focusLost,
                                 [this, done = std::move(done)] {
                                     refreshPassiveOverlay([this, done] {
                                         // Unlike a loss noticed by the interaction session, this
                                         // path hands the keyboard back to Mission Control before
                                         // returning to passiveIdle.
                                         m_interactionSession.restoreMissionControlInteraction();
                                         m_phase = SessionPhase::of(SessionPhase::Kind::passiveIdle);
                                         rearmPointerInterceptionIfNeeded();
                                         finish(done);
                                     });
                                 });
        return;
    case OverlayEditCommitReason::missionControlHidden:
        endSession(OverlayEditSessionEndReason::missionControlHidden, std::move(done));
        return;
    }
}

bool OverlayEditSessionController::overlayInteractionSessionDidReceiveInput(OverlayInputEventSource source,
                                                                            const QString &chars, quint16 keyCode,
                                                                            OverlayKeyModifiers modifiers)
{
    // A key counts only while editing and while the coordinator's active edit matches both the
    // phase's identity and its token; otherwise the state is cleared and the key is not swallowed.
    if (m_phase.kind != SessionPhase::Kind::editing || m_coordinator.activeEditIdentity() != m_phase.identity ||
        m_coordinator.activeEditActivationToken() != m_phase.token) {
        clearInputState();
        return false;
    }
    const qint64 token = m_phase.token;
    if (m_activeInputToken != token) {
        // A new edit starts with a clean input state.
        m_activeInputToken = token;
        m_activeInputSource.reset();
        m_pendingQuartzDuplicate.reset();
    }

    if (source == OverlayInputEventSource::local) {
        // A twin matches the pending key tap key in token, key code and text.
        const bool isTwin = m_pendingQuartzDuplicate && m_pendingQuartzDuplicate->token == token &&
                            m_pendingQuartzDuplicate->keyCode == keyCode && m_pendingQuartzDuplicate->chars == chars;
        // The first local key hands typing over to the text field for the rest of the edit; a twin of a key the key
        // tap already applied is swallowed.
        m_activeInputSource = OverlayInputEventSource::local;
        if (isTwin) {
            m_pendingQuartzDuplicate.reset();
            return true;
        }
        return false;
    }

    // Once the text field has the keyboard, key tap keys are ignored so nothing is typed twice.
    if (m_activeInputSource == OverlayInputEventSource::local) {
        return false;
    }
    m_activeInputSource = OverlayInputEventSource::quartz;
    // A key tap key is applied here but never reported as swallowed.
    applyQuartzEditInput(chars, keyCode, modifiers, m_phase.identity, token);
    return false;
}

void OverlayEditSessionController::applyQuartzEditInput(const QString &chars, quint16 keyCode,
                                                        OverlayKeyModifiers modifiers, const DesktopIdentity &identity,
                                                        qint64 token)
{
    // Command-V is a paste, not a "v": shortcuts never reach the draft as text.
    if (modifiers.testAnyFlags(OverlayKeyModifier::command | OverlayKeyModifier::control)) {
        return;
    }
    // Return submits in a posted step, and only if the same edit is still open then.
    if (keyCode == returnKeyCode || chars == escapedReturn) {
        const SessionPhase editing = SessionPhase::editing(identity, token);
        spawn([this, identity, editing] {
            if (m_phase == editing) {
                submitActiveEdit(identity, {});
            }
        });
        return;
    }
    // Example: a draft "ab" becomes "a"; `droppingLast` removes the last character as the user
    // sees it.
    if (keyCode == deleteKeyCode || chars == QStringView(u"\u0008") || chars == QStringView(u"\u007F")) {
        const QString draft = m_coordinator.draftName();
        if (!draft.isEmpty()) {
            m_coordinator.updateDraftName(UserPerceivedText::droppingLast(draft));
        }
        // Recorded also for an empty draft, so that the local copy is swallowed rather than deleting twice.
        m_pendingQuartzDuplicate = PendingQuartzDuplicate{token, chars, keyCode};
        return;
    }
    // A line feed or tab arrives escaped; the escape is no text to type.
    if (chars.isEmpty() || chars == QLatin1String("nil") || chars == escapedLineFeed || chars == escapedTab) {
        return;
    }
    const QString kept = printableText(chars);
    if (kept.isEmpty()) {
        return;
    }
    // Example: a draft "Wor" with a typed "k" becomes "Work", and the key is recorded so that its
    // local twin is swallowed.
    m_coordinator.updateDraftName(m_coordinator.draftName() + kept);
    m_pendingQuartzDuplicate = PendingQuartzDuplicate{token, chars, keyCode};
}

} // namespace QuilletKit
