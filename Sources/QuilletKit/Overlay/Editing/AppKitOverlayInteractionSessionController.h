#pragma once

#include "QuilletKit/Overlay/Editing/DockActivationAPI.h"
#include "QuilletKit/Overlay/Editing/MissionControlRepairAPI.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionQuartzAPI.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSessionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSystemAPI.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QUuid>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

namespace Concurrency {
class Scheduler;
}

namespace QuilletKit {

class OverlayKeyboardCapture;

// What the interaction session did, for inspection.
struct OverlayInteractionOutputTracker
{
    int beginCount = 0;
    int focusCount = 0;
    int restoreCount = 0;
    int endCount = 0;
    QList<MissionControlClickRepair> missionControlRepairs;
    // Whether each repair's click was posted.
    QList<bool> missionControlRepairClickResults;
    QList<QPointF> postedMissionControlDesktopLocations;
    int repairPointerRestoreCount = 0;
    QList<QPointF> restoredRepairPointerLocations;
    // Dock items pressed successfully at the end of a session.
    QList<MissionControlClickRepair::Activation> activatedRepairTargets;
};

// Lets a rename take the keyboard without closing Mission Control: it activates the application for the overlay's
// text field, reports every typed key (from the application's local key monitor, which may swallow it, and from a
// session key tap that sees keys even while Mission Control keeps the keyboard), notices a lost focus, and hands
// the keyboard back to Mission Control by activating the Dock, retried a few times while the application stays
// active. It also carries out the click repairs the pointer tap decides: a click on the first desktop's thumbnail
// in the user's place and, for a click on the Dock, pressing the Dock item once the session ends.
//
// Trace lines, some of which carry typed characters, go only to the injected logger. Main thread.
class AppKitOverlayInteractionSessionController final
    : public QObject
    , public OverlayInteractionSessionControlling
{
    Q_OBJECT

public:
    using DebugLogger = std::function<void(const QString &line)>;

    struct SystemInterfaces
    {
        std::shared_ptr<DockActivationAPI> dockActivation;
        std::shared_ptr<OverlayInteractionSystemAPI> interactionSystem;
        std::shared_ptr<OverlayInteractionQuartzAPI> quartz;
        std::shared_ptr<MissionControlRepairAPI> missionControlRepair;
    };

    static constexpr int maximumRestoreAttempts = 5;
    static constexpr std::chrono::milliseconds restoreRetryDelay{50};

    // The scheduler must outlive the controller.
    AppKitOverlayInteractionSessionController(SystemInterfaces interfaces, Concurrency::Scheduler &scheduler,
                                              DebugLogger debugLogger, QObject *parent = nullptr);
    ~AppKitOverlayInteractionSessionController() override;

    // Over in-memory interfaces with these answers, without a logger.
    static std::unique_ptr<AppKitOverlayInteractionSessionController>
    create_null(Concurrency::Scheduler &scheduler, bool missionControlActivationAccepted = true,
                bool repairTargetAvailable = true, bool repairClickAccepted = true,
                bool repairActivationAccepted = true);

    void beginOverlayInteractionSession(WeakInterface<OverlayInteractionSessionDelegate> delegate) override;
    void focusOverlayTextInput() override;
    void restoreMissionControlInteraction() override;
    void repairMissionControlClick(const MissionControlClickRepair &repair) override;
    void endOverlayInteractionSession() override;

    // Records from the first call on.
    std::shared_ptr<const OverlayInteractionOutputTracker> track_interactionOutput();
    bool simulate_inputEvent(OverlayInputEventSource source, const QString &chars, quint16 keyCode,
                             OverlayKeyModifiers modifiers = {});
    void simulate_focusLoss();

private:
    void performRestoreAttempt(const QUuid &attemptID, int attempt);
    void applicationResignedActive();
    bool deliverInput(OverlayInputEventSource source, const QString &chars, quint16 keyCode,
                      OverlayKeyModifiers modifiers);
    void trace(const QString &line) const;
    QString stateDescription() const;

    DebugLogger m_debugLogger;
    std::shared_ptr<OverlayKeyboardCapture> m_keyboardCapture;
    WeakInterface<OverlayInteractionSessionDelegate> m_delegate;
    std::optional<QUuid> m_pendingRestoreAttemptID;
    SystemInterfaces m_interfaces;
    std::optional<MissionControlRepairTarget> m_pendingRepairTarget;
    std::shared_ptr<OverlayInteractionOutputTracker> m_outputTracker;
    Concurrency::Scheduler &m_scheduler;
};

} // namespace QuilletKit
