#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/Overlay/Editing/OverlayEditSessionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSessionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayPointerInterceptionControlling.h"
#include "QuilletKit/Overlay/OverlayEditCommitReason.h"
#include "QuilletKit/Overlay/OverlayEditRequestHandling.h"

#include <QObject>

#include <memory>
#include <optional>

namespace Concurrency {
class Scheduler;
}

namespace QuilletKit {

class OverlayCoordinator;

// The phase machine of in-place renaming while Mission Control is open. It decides which screen regions the pointer
// tap captures, turns the tap's hits and the captured keys into edits of the overlay model, commits an open edit
// when the user submits it, clicks outside the strip, moves the focus away or Mission Control hides, and reports
// every outcome to its owner. It owns no view and no event tap: it only sequences the coordinator, the interaction
// session and the pointer tap.
//
// Work that follows a tap callback or a delegate call runs on a later turn of the scheduler and re-checks the phase
// (and, for keys, the desktop and activation token) it started with; late work is dropped, never undone. Main thread.
class OverlayEditSessionController final
    : public QObject
    , public OverlayEditSessionControlling
    , public OverlayInteractionSessionDelegate
    , public OverlayPointerInterceptionDelegate
    , public OverlayEditRequestHandling
{
    Q_OBJECT

public:
    // Registers itself as the coordinator's edit request handler. The coordinator, the interaction session, the
    // pointer tap and the scheduler must outlive the controller; the owner belongs to it.
    OverlayEditSessionController(OverlayCoordinator &coordinator, std::unique_ptr<OverlayEditSessionOwning> owner,
                                 OverlayInteractionSessionControlling &interactionSession,
                                 OverlayPointerInterceptionControlling &pointerInterception,
                                 Concurrency::Scheduler &scheduler, QObject *parent = nullptr);
    ~OverlayEditSessionController() override;

    void beginSession() override;
    void syncPresentedOverlay(const QList<OverlayDesktop> &desktops, const QList<OverlayDesktopLayout> &layouts,
                              bool allowsPointerInterception) override;
    void endSession(OverlayEditSessionEndReason reason, std::function<void()> done) override;

    void overlayInteractionSessionDidLoseFocus() override;
    bool overlayInteractionSessionDidReceiveInput(OverlayInputEventSource source, const QString &chars, quint16 keyCode,
                                                  OverlayKeyModifiers modifiers) override;
    void overlayPointerInterceptionDidReceive(const OverlayPointerEvent &event) override;
    void requestEditCommit(const DesktopIdentity &identity, OverlayEditCommitReason reason,
                           std::function<void()> done) override;

private:
    struct SessionPhase
    {
        enum class Kind {
            editing,
            inactive,
            passiveIdle,
        };
        Kind kind = Kind::inactive;
        // Only for `editing`.
        DesktopIdentity identity;
        qint64 token = 0;

        static SessionPhase editing(const DesktopIdentity &identity, qint64 token)
        {
            return {Kind::editing, identity, token};
        }
        static SessionPhase of(Kind kind) { return {kind, {}, 0}; }
        bool isEditing(const DesktopIdentity &other) const { return kind == Kind::editing && identity == other; }
        friend bool operator==(const SessionPhase &, const SessionPhase &) = default;
    };

    // The last key applied from the key tap, waiting for its twin from the local monitor.
    struct PendingQuartzDuplicate
    {
        qint64 token = 0;
        QString chars;
        quint16 keyCode = 0;
    };

    void rearmPointerInterceptionIfNeeded();
    void refreshPassiveOverlay(std::function<void()> done);
    void takeOwnerSnapshot();
    void beginPointerCaptureEditing(const DesktopIdentity &identity, const QString &existingName);
    void submitActiveEdit(const DesktopIdentity &identity, std::function<void()> done);
    void finishActiveEditIfNeeded(OverlayEditCommitReason commitReason, OverlayEditSessionOutcome::Kind outcome,
                                  std::function<void()> done);
    // Finishes the edit after a lost focus or an outside click, if the phase is still the one the event saw.
    void finishAfterFocusLeft(const SessionPhase &captured, OverlayEditSessionOutcome::Kind outcome, bool disarmFirst);
    void applyQuartzEditInput(const QString &chars, quint16 keyCode, OverlayKeyModifiers modifiers,
                              const DesktopIdentity &identity, qint64 token);
    void clearInputState();
    void traceEditFlow(const DesktopIdentity &identity, qint64 token, const QString &stage);

    // Runs `work` on a later turn while the controller lives.
    void spawn(std::function<void()> work);
    // Wraps a continuation so that it does nothing once the controller is gone.
    std::function<void()> guarded(std::function<void()> work);

    OverlayCoordinator &m_coordinator;
    std::unique_ptr<OverlayEditSessionOwning> m_owner;
    OverlayInteractionSessionControlling &m_interactionSession;
    OverlayPointerInterceptionControlling &m_pointerInterception;
    Concurrency::Scheduler &m_scheduler;
    SessionPhase m_phase;
    QList<OverlayDesktop> m_latestDesktops;
    QList<OverlayDesktopLayout> m_latestLayouts;
    bool m_allowsPointerInterception = false;
    std::optional<qint64> m_activeInputToken;
    std::optional<OverlayInputEventSource> m_activeInputSource;
    std::optional<PendingQuartzDuplicate> m_pendingQuartzDuplicate;
};

} // namespace QuilletKit
