/*
 * Links preferences, the refresh coordinator, the overlay edit session and Mission Control
 * observers into observable state. Each setter emits its changed signal only when the value really
 * differs. Three RuntimeTask loops run on the scheduler: an idle loop that refreshes the active
 * desktop and polls for Mission Control opening, a time-limited burst loop started by signals
 * while Mission Control is hidden, and a visible-session loop that refreshes the overlay and
 * watches for closing. Observed transitions go through handleMissionControlVisibility, which opens
 * a session with a refresh or closes it through closeOverlaySession. Asynchronous callbacks hold a
 * QPointer and stop once the runtime is destroyed.
 */
#include "QuilletKit/Runtime/AppRuntime.h"

#include "QuilletKit/DesktopState/AppDesktopManaging.h"
#include "QuilletKit/DesktopState/DesktopStateResetting.h"
#include "QuilletKit/MissionControl/MissionControlSignalMonitoring.h"
#include "QuilletKit/MissionControl/MissionControlStateObserver.h"
#include "QuilletKit/Overlay/Editing/OverlayEditSessionController.h"
#include "QuilletKit/Overlay/Editing/OverlayPointerInterceptionControlling.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Platform/UserDefaults.h"
#include "QuilletKit/Runtime/AppRuntimeOverlaySessionOwner.h"
#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"
#include "QuilletKit/Runtime/AppRuntimeRefreshCoordinator.h"
#include "QuilletKit/Runtime/DebugLogStore.h"
#include "QuilletKit/Runtime/LaunchAtLoginStore.h"
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"
#include "QuilletKit/Spaces/DesktopTopologyChangeMonitoring.h"

#include <QPointer>

#include <cmath>

namespace QuilletKit {

namespace {

const QString menuBarPreviewKey = QStringLiteral("menuBarPreviewEnabled");

// Completions may be empty std::function objects, so every call to one goes through this check.
void finish(const std::function<void()> &done)
{
    if (done) {
        done();
    }
}

QString visibilityName(MissionControlVisibility visibility)
{
    // Any value other than visible is named "hidden".
    return visibility == MissionControlVisibility::visible ? QStringLiteral("visible") : QStringLiteral("hidden");
}

// Only a stored Boolean counts; anything else (a number, a text) is reported and leaves the switch on.
QSet<MissionControlWorkaround> readSavedWorkarounds(const UserDefaults &preferences)
{
    const Degradation::Boundary boundary = Degradation::boundary(QStringLiteral("MissionControlWorkaroundPreferences"));
    QSet<MissionControlWorkaround> enabled;
    for (MissionControlWorkaround workaround : allMissionControlWorkarounds) {
        const QVariant stored = preferences.value(preferenceKey(workaround));
        // An absent key means the user never chose, so the workaround defaults to on.
        if (!stored.isValid()) {
            enabled.insert(workaround);
        } else if (stored.typeId() == QMetaType::Bool) {
            if (stored.toBool()) {
                enabled.insert(workaround);
            }
        } else {
            boundary.report(QStringLiteral("Invalid V27 preference; enabled by default"));
            enabled.insert(workaround);
        }
    }
    return enabled;
}

// A stored Boolean, or a number that is exactly 0 or 1; anything else is reported and reads as on.
bool readMenuBarPreview(const UserDefaults &preferences)
{
    const QVariant stored = preferences.value(menuBarPreviewKey);
    if (!stored.isValid()) {
        return true;
    }
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    // Numbers are accepted in several integer and floating types because the backend decides the
    // QVariant type. A JSON file gives double. For example, 1.0 reads as on, 0 as off, and 0.5
    // falls through to the report and reads as on.
    const bool isNumber = stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Int ||
                          stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::UInt ||
                          stored.typeId() == QMetaType::ULongLong;
    if (isNumber) {
        const double number = stored.toDouble();
        if (number == 0.0 || number == 1.0) {
            return number == 1.0;
        }
    }
    Degradation::boundary(QStringLiteral("MenuBarPreviewPreference"))
        .report(QStringLiteral("Invalid menu-bar preview preference; enabled by default"));
    return true;
}

QString roundedCoordinate(double value)
{
    // llround would overflow near the int64 limit, so infinities, NaN and very large values are
    // printed as doubles instead.
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18) {
        return QString::number(value);
    }
    // llround rounds halves away from zero, so 12.5 prints as "13" and -12.5 as "-13".
    return QString::number(std::llround(value));
}

} // namespace

// State of one signal burst, shared by all its asynchronous rounds through a shared_ptr. The task
// handle and deadline are filled in on the task's first run. previousReading exists only to trace
// changes in what the observer reports.
struct AppRuntime::Burst
{
    RuntimeTask task;
    std::shared_ptr<MissionControlStateObserver> observer;
    QString source;
    Concurrency::Duration pollingInterval{};
    Concurrency::MonotonicTime deadline{};
    std::optional<MissionControlVisibility> previousReading;
};

// The v27 toolbox is available only when the major version is exactly 27.
AppRuntime::AppRuntime(Dependencies dependencies, bool debugFeaturesEnabled, int operatingSystemMajorVersion,
                       std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, QObject *parent)
    : QObject(parent)
    , m_v27ToolboxAvailable(operatingSystemMajorVersion == 27)
    , m_pointerInterceptionController(dependencies.overlayPointerInterceptionController)
    , m_preferences(dependencies.preferences)
    , m_debugLogStore(dependencies.debugLogStore)
    , m_overlayCoordinator(dependencies.overlayCoordinator)
    , m_launchAtLoginStore(dependencies.launchAtLoginStore)
    , m_activeDesktopReader(std::move(dependencies.activeDesktopReader))
    , m_appDesktopStore(dependencies.appDesktopStore)
    , m_desktopStateResetter(dependencies.desktopStateResetter)
    , m_permissionStatusCoordinator(std::move(dependencies.permissionStatusCoordinator))
    , m_refreshCoordinator(dependencies.refreshCoordinator)
    , m_overlayVisualCoordinator(dependencies.overlayVisualCoordinator)
    , m_missionControlOpenTelemetry(dependencies.missionControlOpenTelemetry)
    , m_scheduler(dependencies.scheduler)
{
    // Debug features do not exist in the product: the argument is accepted and ignored.
    Q_UNUSED(debugFeaturesEnabled);
    // The saved preferences, current availability and last valid desktop count are read before
    // anything is wired up, so the first published state matches them.
    m_savedMissionControlWorkarounds = readSavedWorkarounds(m_preferences);
    m_menuBarPreviewEnabled = readMenuBarPreview(m_preferences);
    m_overlayAvailability = m_refreshCoordinator.overlayAvailability();
    m_currentDesktopCount = m_refreshCoordinator.lastKnownValidDesktopCount();
    // A no-op controller fills the member until one of the two branches below replaces it.
    m_overlayEditSessionController = std::make_shared<NoOpOverlayEditSessionController>();

    // Pointer interception always receives the effective set, which is empty unless the v27
    // toolbox is available.
    m_pointerInterceptionController.configureWorkarounds(enabledMissionControlWorkarounds());
    m_overlayCoordinator.setEditCommitHandler(this);
    m_overlayCoordinator.setMissionControlDebugOverlayEnabled(false);

    // A controller passed in is used as it is, and no session owner is built for it.
    if (overlayEditSessionController) {
        m_overlayEditSessionController = std::move(overlayEditSessionController);
        return;
    }
    // The owner's callbacks hold only a QPointer. Once the runtime is gone, visibility reads as
    // hidden, reorders are dropped, and an outcome's completion still runs.
    const QPointer<AppRuntime> runtime(this);
    auto owner = std::make_unique<AppRuntimeOverlaySessionOwner>(
        m_overlayCoordinator, m_overlayVisualCoordinator,
        [runtime] { return runtime ? runtime->m_missionControlVisibility : MissionControlVisibility::hidden; },
        [runtime](const DesktopIdentity &identity, const QPointF &dropLocation) {
            if (runtime) {
                runtime->commitVisibleSessionReorder(identity, dropLocation);
            }
        },
        [runtime](const OverlayEditSessionOutcome &outcome, std::function<void()> done) {
            if (runtime) {
                runtime->handleEditSessionOutcome(outcome);
            }
            finish(done);
        },
        [](const QString &) {});
    m_overlayEditSessionController = std::make_shared<OverlayEditSessionController>(
        m_overlayCoordinator, std::move(owner), dependencies.overlayInteractionSessionController,
        m_pointerInterceptionController, m_scheduler);
}

AppRuntime::~AppRuntime() = default;

void AppRuntime::trace(const QString &line) const
{
    // Recorded only when the debug log records, which the product never does.
    m_debugLogStore.append(line);
}

QSet<MissionControlWorkaround> AppRuntime::enabledMissionControlWorkarounds() const
{
    // Off version 27, saved choices stay stored and reported, but none of them takes effect.
    return m_v27ToolboxAvailable ? m_savedMissionControlWorkarounds : QSet<MissionControlWorkaround>();
}

// Observable state: a value that does not change notifies nobody.

void AppRuntime::setMenuBarPreviewEnabledValue(bool enabled)
{
    if (m_menuBarPreviewEnabled != enabled) {
        m_menuBarPreviewEnabled = enabled;
        Q_EMIT menuBarPreviewEnabledChanged();
    }
}

void AppRuntime::setSavedMissionControlWorkarounds(const QSet<MissionControlWorkaround> &workarounds)
{
    if (m_savedMissionControlWorkarounds != workarounds) {
        m_savedMissionControlWorkarounds = workarounds;
        Q_EMIT savedMissionControlWorkaroundsChanged();
    }
}

void AppRuntime::setActiveDesktopPosition(const std::optional<ActiveDesktopPosition> &position)
{
    // Comparing optionals counts a change between none and a position as a change, so losing the
    // desktop notifies listeners.
    if (m_activeDesktopPosition != position) {
        m_activeDesktopPosition = position;
        Q_EMIT activeDesktopPositionChanged();
    }
}

void AppRuntime::setOverlayAvailability(const OverlayAvailability &availability)
{
    if (m_overlayAvailability != availability) {
        m_overlayAvailability = availability;
        Q_EMIT overlayAvailabilityChanged();
    }
}

void AppRuntime::setCurrentDesktopCount(const std::optional<qint64> &count)
{
    if (m_currentDesktopCount != count) {
        m_currentDesktopCount = count;
        Q_EMIT currentDesktopCountChanged();
    }
}

void AppRuntime::setLatestRuntimeStatus(const QString &status)
{
    if (m_latestRuntimeStatus != status) {
        m_latestRuntimeStatus = status;
        Q_EMIT latestRuntimeStatusChanged();
    }
}

void AppRuntime::setMissionControlVisibility(MissionControlVisibility visibility)
{
    if (m_missionControlVisibility != visibility) {
        m_missionControlVisibility = visibility;
        Q_EMIT missionControlVisibilityChanged();
    }
}

void AppRuntime::setMissionControlSignalBurstActive(bool active)
{
    if (m_missionControlSignalBurstActive != active) {
        m_missionControlSignalBurstActive = active;
        Q_EMIT missionControlSignalBurstActiveChanged();
    }
}

// User operations

void AppRuntime::republishOverlayAvailability()
{
    // Access that is still there leaves the last refresh's own status ("Mission Control hidden") in place.
    if (m_overlayAvailability.isAvailable() && m_refreshCoordinator.overlayAvailability().isAvailable()) {
        return;
    }
    // Republishes when either the published or the current availability is unavailable. This
    // replaces the status text with the availability description.
    publishOverlayAvailability();
}

QString AppRuntime::publishOverlayAvailability()
{
    // The description is returned as well, so callers can trace exactly what was published.
    const OverlayAvailability availability = m_refreshCoordinator.overlayAvailability();
    setOverlayAvailability(availability);
    const QString description = AppRuntimeRefreshCoordinator::availabilityDescription(availability);
    setLatestRuntimeStatus(description);
    return description;
}

void AppRuntime::requestAccessibilityPermission()
{
    m_permissionStatusCoordinator.requestAccessibilityPrompt();
    // Read at once: the user has not answered the prompt yet, and the next refresh publishes the answer.
    const QString description = publishOverlayAvailability();
    trace(QStringLiteral("[permissions] accessibility state=") + description);
}

void AppRuntime::handleResetAppStateRequest()
{
    // Posted instead of run at once. The QPointer drops the reset if the runtime is destroyed
    // before the scheduler runs it.
    m_scheduler.post([runtime = QPointer(this)] {
        if (runtime) {
            runtime->resetDesktopOverlayState();
        }
    });
}

void AppRuntime::selectOverlayColor(const QString &slotID, const DesktopIdentity &identity,
                                    std::function<void(std::optional<DesktopOverlayColorSelection>)> done)
{
    const DesktopPalette palette = m_appDesktopStore.palette();
    // An unknown slot answers none and stores nothing.
    if (!palette.contains(slotID)) {
        if (done) {
            done(std::nullopt);
        }
        return;
    }
    const DesktopPaletteSlot slot = palette.slot(slotID);
    // The choice is stored whatever the visibility. Only the overlay update depends on Mission
    // Control being visible.
    m_appDesktopStore.savePaletteSlot(slot.id, identity.rawValue());
    const DesktopOverlayColorSelection selection = DesktopOverlayColorSelection::fromSlot(slot);
    auto answer = [done = std::move(done), selection] {
        if (done) {
            done(selection);
        }
    };
    // While visible, the answer waits until the overlay sync pass has finished. Otherwise it is
    // given at once.
    if (m_missionControlVisibility != MissionControlVisibility::visible) {
        answer();
        return;
    }
    m_overlayVisualCoordinator.syncOverlayUpdatePass(m_missionControlVisibility, m_overlayCoordinator,
                                                     m_overlayEditSessionController, std::move(answer));
}

void AppRuntime::commitEdit(const DesktopIdentity &identity, const QString &draftName, OverlayEditCommitReason reason,
                            std::function<void()> done)
{
    // Submitted, focus-lost and hidden commits are stored alike.
    Q_UNUSED(reason);
    m_appDesktopStore.saveName(draftName, identity.rawValue());
    // Nothing is shown while hidden, so the stored name is enough and done runs at once.
    if (m_missionControlVisibility == MissionControlVisibility::hidden) {
        finish(done);
        return;
    }
    m_overlayCoordinator.updateVisibleName(draftName, identity);
    m_overlayVisualCoordinator.syncOverlayUpdatePass(m_missionControlVisibility, m_overlayCoordinator,
                                                     m_overlayEditSessionController, std::move(done));
}

bool AppRuntime::launchAtStartupEnabled() const
{
    // Always read from the store, so the answer tracks changes made outside this object.
    return m_launchAtLoginStore.isEnabled();
}

void AppRuntime::toggleLaunchAtStartup()
{
    // The toggle reads the store's current state rather than a cached flag.
    m_launchAtLoginStore.setEnabled(!m_launchAtLoginStore.isEnabled());
}

void AppRuntime::setMenuBarPreviewEnabled(bool enabled)
{
    // The value is stored before it is published, and readMenuBarPreview reads the same key at the
    // next start.
    m_preferences.setValue(menuBarPreviewKey, enabled);
    setMenuBarPreviewEnabledValue(enabled);
}

bool AppRuntime::missionControlWorkaroundEnabled(MissionControlWorkaround workaround) const
{
    // Answers with the saved choice, not the effective one, so the choice still reads back off
    // version 27.
    return m_savedMissionControlWorkarounds.contains(workaround);
}

void AppRuntime::setMissionControlWorkaroundEnabled(bool enabled, MissionControlWorkaround workaround)
{
    // The preference and the saved set change on every version. The interception controller is
    // then given the effective set, which stays empty off version 27.
    m_preferences.setValue(preferenceKey(workaround), enabled);
    QSet<MissionControlWorkaround> saved = m_savedMissionControlWorkarounds;
    if (enabled) {
        saved.insert(workaround);
    } else {
        saved.remove(workaround);
    }
    setSavedMissionControlWorkarounds(saved);
    m_pointerInterceptionController.configureWorkarounds(enabledMissionControlWorkarounds());
}

void AppRuntime::runStartupDiagnostics(bool logToDebugStore)
{
    m_scheduler.post([runtime = QPointer(this), logToDebugStore] {
        if (!runtime) {
            return;
        }
        // Runs on the scheduler and publishes both availability and the last valid desktop count
        // the coordinator holds.
        const QString description = runtime->publishOverlayAvailability();
        if (logToDebugStore) {
            runtime->trace(QStringLiteral("[diagnostics] Startup availability: ") + description + QLatin1Char('.'));
        }
        runtime->setCurrentDesktopCount(runtime->m_refreshCoordinator.lastKnownValidDesktopCount());
    });
}

void AppRuntime::refreshDiagnostics()
{
    // Uses the same path as a manual refresh, which is the only entry point that asks for
    // diagnostics.
    handleManualRefreshRequest();
}

bool AppRuntime::missionControlDebugOverlayEnabled() const
{
    return m_overlayCoordinator.isMissionControlDebugOverlayEnabled();
}

void AppRuntime::setMissionControlDebugOverlayEnabled(bool enabled)
{
    m_overlayCoordinator.setMissionControlDebugOverlayEnabled(enabled);
}

void AppRuntime::resetDesktopOverlayState(Completion done)
{
    resetState(false, std::move(done));
}

void AppRuntime::resetAppState(Completion done)
{
    resetState(true, std::move(done));
}

void AppRuntime::resetState(bool wholeApplication, Completion done)
{
    // A whole-application reset uses the resetter's full reset and also resets the open telemetry.
    // A desktop-overlay reset does neither of those.
    if (wholeApplication) {
        m_desktopStateResetter.resetState();
    } else {
        m_desktopStateResetter.resetDesktopOverlayState();
    }
    // The count is forgotten here, so the count published in the completion comes from after the
    // reset.
    m_refreshCoordinator.forgetLastKnownValidDesktopCount();
    // A refresh still under way must not publish desktops from before the reset.
    m_refreshCoordinator.resetMissionControlSessionState();
    if (wholeApplication && m_missionControlOpenTelemetry) {
        m_missionControlOpenTelemetry->reset();
    }
    // Everything after the edit session ends runs in its completion. The session is ended with
    // sessionEnded rather than missionControlHidden.
    m_overlayEditSessionController->endSession(
        OverlayEditSessionEndReason::sessionEnded,
        [runtime = QPointer(this), wholeApplication, done = std::move(done)] {
            if (!runtime) {
                return;
            }
            runtime->setCurrentDesktopCount(runtime->m_refreshCoordinator.lastKnownValidDesktopCount());
            runtime->setLatestRuntimeStatus(wholeApplication ? QStringLiteral("Local state reset")
                                                             : QStringLiteral("Quillet reset"));
            // While visible, a manual refresh rebuilds the overlay and carries done. While hidden,
            // the overlay is cleared and done runs directly.
            if (runtime->m_missionControlVisibility == MissionControlVisibility::visible) {
                runtime->refreshDesktopTopologyAndOverlayState(AppRuntimeRefreshTrigger::manual, true, false, done);
                return;
            }
            runtime->m_overlayCoordinator.handleMissionControlClosed();
            runtime->m_overlayEditSessionController->syncPresentedOverlay({}, {}, false);
            finish(done);
        });
}

DesktopPalette AppRuntime::currentPalette() const
{
    return m_appDesktopStore.palette();
}

void AppRuntime::commitVisibleSessionReorder(const DesktopIdentity &draggedIdentity, const QPointF &dropLocation)
{
    // Drop coordinates are rounded for the trace only, using roundedCoordinate so huge or
    // non-finite values cannot overflow.
    trace(QStringLiteral("[reorder] refresh-requested id=") + draggedIdentity.rawValue() + QStringLiteral(" drop=") +
          roundedCoordinate(dropLocation.x()) + QLatin1Char(',') + roundedCoordinate(dropLocation.y()));
    // The new order is read back from Mission Control by this refresh.
    m_scheduler.post([runtime = QPointer(this)] {
        if (runtime) {
            runtime->refreshDesktopTopologyAndOverlayState(AppRuntimeRefreshTrigger::refreshOverlay, true, false, {});
        }
    });
}

void AppRuntime::handleEditSessionOutcome(const OverlayEditSessionOutcome &outcome)
{
    // The name was stored by the commit that came before the outcome; this only traces.
    switch (outcome.kind) {
    // Only beganEditing and submitted leave a trace. The other kinds are listed so that a new kind
    // has to be handled here.
    case OverlayEditSessionOutcome::Kind::beganEditing:
        trace(QStringLiteral("[edit-session] began id=") +
              (outcome.identity ? outcome.identity->rawValue() : QString()));
        break;
    case OverlayEditSessionOutcome::Kind::submitted:
        trace(QStringLiteral("[edit-session] submitted id=") +
              (outcome.identity ? outcome.identity->rawValue() : QString()) + QStringLiteral(" value='") +
              outcome.draft + QLatin1Char('\''));
        break;
    case OverlayEditSessionOutcome::Kind::outsideStripInteraction:
    case OverlayEditSessionOutcome::Kind::focusLost:
    case OverlayEditSessionOutcome::Kind::missionControlHidden:
    case OverlayEditSessionOutcome::Kind::ended:
        break;
    }
}

// Loops and refresh entry points

void AppRuntime::startObservingMissionControl(std::shared_ptr<MissionControlStateObserver> observer,
                                              std::shared_ptr<MissionControlSignalMonitoring> signalMonitor,
                                              Concurrency::Duration signalBurstPollingInterval,
                                              Concurrency::Duration signalBurstDuration,
                                              Concurrency::Duration idleVisibilityPollingInterval,
                                              Concurrency::Duration visibleSessionPollingInterval)
{
    // Restarting observation first tears down the previous setup: the burst is cancelled and its
    // flag cleared, both polling loops are cancelled, and the old monitor is stopped.
    m_missionControlSignalBurstTask.cancel();
    setMissionControlSignalBurstActive(false);
    m_missionControlIdleVisibilityTask.cancel();
    m_missionControlVisibleSessionTask.cancel();
    if (m_missionControlSignalMonitor) {
        m_missionControlSignalMonitor->stop();
    }
    m_missionControlObserver = observer;
    m_missionControlSignalMonitor = signalMonitor;

    // The idle loop runs even without a signal monitor, so opening is still detected by polling
    // alone.
    startIdleMissionControlVisibilityLoop(observer, idleVisibilityPollingInterval);
    if (signalMonitor) {
        signalMonitor->start([runtime = QPointer(this), observer, signalBurstPollingInterval,
                              signalBurstDuration](const QString &source) {
            if (!runtime) {
                return;
            }
            // A signal starts a burst only while Mission Control is hidden and no burst is
            // running. Other signals are dropped.
            if (runtime->m_missionControlVisibility == MissionControlVisibility::hidden &&
                !runtime->m_missionControlSignalBurstActive) {
                runtime->runMissionControlSignalBurst(observer, source, signalBurstPollingInterval,
                                                      signalBurstDuration);
            }
        });
    }
    // The visible-session loop reads this interval at each round, so it applies from the next
    // round of any loop started later.
    m_visibleSessionPollingInterval = visibleSessionPollingInterval;
}

void AppRuntime::runMissionControlSignalBurst(const std::shared_ptr<MissionControlStateObserver> &observer,
                                              const QString &source, Concurrency::Duration pollingInterval,
                                              Concurrency::Duration duration)
{
    // Traced even when a burst is already running and this call returns without starting another.
    trace(QStringLiteral("[mc-signal] source=") + source + QStringLiteral(" action=burst-start"));
    if (m_missionControlSignalBurstActive) {
        return;
    }
    setMissionControlSignalBurstActive(true);
    m_missionControlSignalBurstTask.cancel();
    auto burst = std::make_shared<Burst>();
    burst->observer = observer;
    burst->source = source;
    burst->pollingInterval = pollingInterval;
    m_missionControlSignalBurstTask =
        RuntimeTask::start(m_scheduler, [runtime = QPointer(this), burst, duration](const RuntimeTask &task) {
            // The task handle is kept on the first run, so later rounds can test cancellation and
            // sleep on it.
            burst->task = task;
            if (!runtime) {
                return;
            }
            // When Mission Control is already open by the time the task runs, the burst ends
            // without a single reading.
            if (runtime->m_missionControlVisibility != MissionControlVisibility::hidden) {
                runtime->setMissionControlSignalBurstActive(false);
                return;
            }
            // The deadline counts from the task's first run, not from the signal. With a 2 s
            // duration and a 100 ms interval there are at most about 20 rounds, fewer when
            // readings take time.
            burst->deadline = runtime->m_scheduler.now() + duration;
            runtime->runBurstRound(burst);
        });
}

void AppRuntime::runBurstRound(const std::shared_ptr<Burst> &burst)
{
    const QString prefix = QStringLiteral("[mc-signal] source=") + burst->source;
    // The flag is cleared on every way out, so the next signal can start a fresh burst.
    if (burst->task.isCancelled() || m_scheduler.now() >= burst->deadline) {
        trace(prefix + QStringLiteral(" action=burst-ended"));
        setMissionControlSignalBurstActive(false);
        return;
    }
    if (m_missionControlVisibility != MissionControlVisibility::hidden) {
        setMissionControlSignalBurstActive(false);
        return;
    }
    burst->observer->currentVisibility([runtime = QPointer(this), burst, prefix](MissionControlVisibility reading) {
        if (!runtime) {
            return;
        }
        // Only changes in the reading are traced, which keeps repeated hidden readings out of the
        // log.
        if (burst->previousReading != reading) {
            runtime->trace(prefix + QStringLiteral(" observed=") + visibilityName(reading));
        }
        burst->previousReading = reading;
        auto afterReading = [runtime, burst, prefix] {
            if (!runtime) {
                return;
            }
            // A transition handled during this round may have opened Mission Control. The burst
            // then stops and the visible-session loop started by that transition takes over.
            if (runtime->m_missionControlVisibility != MissionControlVisibility::hidden) {
                runtime->trace(prefix + QStringLiteral(" action=confirmed-open"));
                runtime->setMissionControlSignalBurstActive(false);
                return;
            }
            // The sleep uses the burst's own task, so cancelling it stops the next round.
            burst->task.sleep(burst->pollingInterval, [runtime, burst] {
                if (runtime) {
                    runtime->runBurstRound(burst);
                }
            });
        };
        // When observe yields a transition, it is handled first and the burst continues in that
        // handling's completion.
        if (const std::optional<MissionControlVisibility> transition = burst->observer->observe(reading)) {
            runtime->handleMissionControlVisibility(*transition, std::move(afterReading));
        } else {
            afterReading();
        }
    });
}

namespace {

// One round of the idle loop; the first reading comes one interval after the start.
void runIdleRound(const QPointer<AppRuntime> &runtime, const RuntimeTask &task,
                  const std::shared_ptr<MissionControlStateObserver> &observer, Concurrency::Duration interval)
{
    // A cancelled task ends the loop. The only other end is a destroyed runtime.
    if (task.isCancelled()) {
        return;
    }
    task.sleep(interval, [runtime, task, observer, interval] {
        if (!runtime) {
            // The runtime cannot come back: a loop that would do nothing for ever ends here.
            return;
        }
        auto next = [runtime, task, observer, interval] { runIdleRound(runtime, task, observer, interval); };
        // The active desktop is refreshed on every live round, whatever Mission Control's state.
        if (!task.isCancelled()) {
            runtime->refreshActiveDesktop();
        }
        // Transitions are not polled while Mission Control is visible, because the visible loop
        // watches then, nor while a burst polls. The loop still schedules its next round so it can
        // resume afterwards.
        if (task.isCancelled() || runtime->missionControlVisibility() != MissionControlVisibility::hidden ||
            runtime->isMissionControlSignalBurstActive()) {
            next();
            return;
        }
        // The loop continues whether or not a transition came, after handling it when there was
        // one.
        observer->nextTransition([runtime, next](std::optional<MissionControlVisibility> transition) {
            if (transition && runtime) {
                runtime->handleMissionControlVisibility(*transition, next);
            } else {
                next();
            }
        });
    });
}

} // namespace

void AppRuntime::startIdleMissionControlVisibilityLoop(const std::shared_ptr<MissionControlStateObserver> &observer,
                                                       Concurrency::Duration pollingInterval)
{
    // The new handle replaces the old one without cancelling it. startObservingMissionControl
    // cancels the old loop first.
    m_missionControlIdleVisibilityTask =
        RuntimeTask::start(m_scheduler, [runtime = QPointer(this), observer, pollingInterval](const RuntimeTask &task) {
            runIdleRound(runtime, task, observer, pollingInterval);
        });
}

void AppRuntime::startDesktopTopologyChangeMonitoring(std::shared_ptr<DesktopTopologyChangeMonitoring> monitor)
{
    // The old monitor is stopped before being replaced. Passing null just stops monitoring.
    if (m_desktopTopologyChangeMonitor) {
        m_desktopTopologyChangeMonitor->stop();
    }
    m_desktopTopologyChangeMonitor = std::move(monitor);
    if (m_desktopTopologyChangeMonitor) {
        m_desktopTopologyChangeMonitor->start();
    }
}

void AppRuntime::handlePotentialMissionControlSignal()
{
    // Ignored while visible, during a burst, or before any observer was given to
    // startObservingMissionControl.
    if (m_missionControlVisibility != MissionControlVisibility::hidden || m_missionControlSignalBurstActive ||
        !m_missionControlObserver) {
        return;
    }
    // The observer is captured when the call is posted, so replacing it later does not redirect
    // this poll.
    m_scheduler.post([runtime = QPointer(this), observer = m_missionControlObserver] {
        if (runtime) {
            runtime->pollMissionControlTransition(observer);
        }
    });
}

void AppRuntime::pollMissionControlTransition(const std::shared_ptr<MissionControlStateObserver> &observer,
                                              Completion done)
{
    observer->nextTransition(
        [runtime = QPointer(this), done = std::move(done)](std::optional<MissionControlVisibility> transition) {
            if (transition && runtime) {
                runtime->handleMissionControlVisibility(*transition, done);
            } else {
                finish(done);
            }
        });
}

void AppRuntime::handleDesktopTopologyMonitorSignal(DesktopTopologyChangeSource source, Completion done)
{
    // Any source other than the spaces file is recorded as an active-space change.
    const AppRuntimeRefreshTrigger trigger = source == DesktopTopologyChangeSource::spacesFile
                                                 ? AppRuntimeRefreshTrigger::monitorFile
                                                 : AppRuntimeRefreshTrigger::monitorActiveSpace;
    refreshDesktopTopologyAndOverlayState(trigger, true, false, std::move(done));
}

void AppRuntime::refreshDesktopTopologyAndOverlay(Completion done)
{
    // An API refresh logs the lifecycle summary but asks for no diagnostics.
    refreshDesktopTopologyAndOverlayState(AppRuntimeRefreshTrigger::api, true, false, std::move(done));
}

void AppRuntime::handleManualRefreshRequest()
{
    m_scheduler.post([runtime = QPointer(this)] {
        if (runtime) {
            runtime->refreshDesktopTopologyAndOverlayState(AppRuntimeRefreshTrigger::manual, true, true, {});
        }
    });
}

void AppRuntime::refreshDesktopTopologyAndOverlayState(AppRuntimeRefreshTrigger trigger, bool logLifecycleSummary,
                                                       bool includeDiagnostics, Completion done)
{
    // Results are published in a fixed order: availability, then count, then status. Then the
    // active desktop is reread and the native drop refreshed, which receives done. When the
    // runtime is gone, done is never called.
    m_refreshCoordinator.refresh(
        trigger, m_missionControlVisibility, logLifecycleSummary, includeDiagnostics, m_overlayEditSessionController,
        [runtime = QPointer(this), done = std::move(done)](const AppRuntimeRefreshResult &result) {
            if (!runtime) {
                return;
            }
            runtime->setOverlayAvailability(result.overlayAvailability);
            runtime->setCurrentDesktopCount(result.currentDesktopCount);
            runtime->setLatestRuntimeStatus(result.latestRuntimeStatus);
            runtime->refreshActiveDesktop();
            runtime->m_pointerInterceptionController.refreshNativeDrop(done);
        });
}

void AppRuntime::handleMissionControlVisibility(MissionControlVisibility visibility, Completion done)
{
    // Visibility is published before anything else, so every callback started below sees the new
    // value.
    setMissionControlVisibility(visibility);
    // The refresh coordinator's session state is reset on every transition, open or close, so a
    // refresh still under way cannot publish results across the change.
    m_refreshCoordinator.resetMissionControlSessionState();

    if (visibility == MissionControlVisibility::visible) {
        // A visible loop left over from an earlier session is cancelled before the new one starts.
        m_missionControlVisibleSessionTask.cancel();
        if (m_missionControlOpenTelemetry) {
            m_missionControlOpenTelemetry->beginSession();
        }
        m_overlayEditSessionController->beginSession();
        refreshDesktopTopologyAndOverlayState(AppRuntimeRefreshTrigger::missionControlOpened, true, false,
                                              [runtime = QPointer(this), done = std::move(done)] {
                                                  // Mission Control may have closed while the refresh
                                                  // ran. The visible loop is started only if it is
                                                  // still open.
                                                  if (runtime && runtime->m_missionControlVisibility ==
                                                                     MissionControlVisibility::visible) {
                                                      runtime->startVisibleMissionControlSessionLoop();
                                                  }
                                                  finish(done);
                                              });
        return;
    }
    closeOverlaySession(std::move(done));
}

void AppRuntime::closeOverlaySession(Completion done)
{
    // Pointer interception is disarmed first, before the session ends and the overlay goes.
    m_pointerInterceptionController.disarm();
    m_missionControlVisibleSessionTask.cancel();
    if (m_missionControlOpenTelemetry) {
        m_missionControlOpenTelemetry->reset();
    }
    setLatestRuntimeStatus(QStringLiteral("Mission Control hidden"));
    // An edit still open is committed by the edit session before the labels go.
    m_overlayEditSessionController->endSession(
        OverlayEditSessionEndReason::missionControlHidden, [runtime = QPointer(this), done = std::move(done)] {
            if (!runtime) {
                return;
            }
            // Once the session has ended, the labels are removed, an empty overlay is presented,
            // and a sync pass with the current visibility carries done.
            runtime->m_overlayCoordinator.handleMissionControlClosed();
            runtime->m_overlayEditSessionController->syncPresentedOverlay({}, {}, false);
            runtime->m_overlayVisualCoordinator.syncOverlayUpdatePass(runtime->m_missionControlVisibility,
                                                                      runtime->m_overlayCoordinator,
                                                                      runtime->m_overlayEditSessionController, done);
        });
}

void AppRuntime::startVisibleMissionControlSessionLoop()
{
    // Cancelling first keeps at most one visible loop running.
    m_missionControlVisibleSessionTask.cancel();
    m_missionControlVisibleSessionTask =
        RuntimeTask::start(m_scheduler, [runtime = QPointer(this)](const RuntimeTask &task) {
            if (!runtime || !runtime->m_missionControlObserver) {
                return;
            }
            // Close detection waits for visibleSessionCloseDetectionDelay. Until then rounds only
            // refresh. With an assumed delay of 500 ms and a 100 ms interval, roughly the first
            // five rounds skip polling for transitions.
            const Concurrency::MonotonicTime closeDetectionStart =
                runtime->m_scheduler.now() + visibleSessionCloseDetectionDelay;
            runtime->runVisibleSessionRound(task, runtime->m_missionControlObserver, closeDetectionStart);
        });
}

void AppRuntime::runVisibleSessionRound(const RuntimeTask &task,
                                        const std::shared_ptr<MissionControlStateObserver> &observer,
                                        Concurrency::MonotonicTime closeDetectionStart)
{
    // The loop ends once cancelled or once Mission Control is no longer visible. The next opening
    // starts a new one.
    if (task.isCancelled() || m_missionControlVisibility != MissionControlVisibility::visible) {
        return;
    }
    task.sleep(m_visibleSessionPollingInterval, [runtime = QPointer(this), task, observer, closeDetectionStart] {
        if (!runtime || task.isCancelled()) {
            return;
        }
        auto nextRound = [runtime, task, observer, closeDetectionStart] {
            if (runtime) {
                runtime->runVisibleSessionRound(task, observer, closeDetectionStart);
            }
        };
        // While an edit is open the label under edit is not rebuilt; close detection goes on.
        auto refreshStep = [runtime, nextRound] {
            if (!runtime) {
                return;
            }
            // An open edit makes this round skip the refresh entirely and go straight to the next
            // round.
            if (runtime->m_overlayCoordinator.activeEditIdentity()) {
                nextRound();
                return;
            }
            // Polling refreshes skip the lifecycle summary so that routine rounds do not flood the
            // log.
            runtime->refreshDesktopTopologyAndOverlayState(AppRuntimeRefreshTrigger::missionControlVisiblePoll, false,
                                                           false, nextRound);
        };
        if (runtime->m_scheduler.now() < closeDetectionStart) {
            refreshStep();
            return;
        }
        // After the delay, each round polls for a transition first. If it closed Mission Control,
        // afterTransition does nothing and no further round is scheduled.
        observer->nextTransition([runtime, refreshStep](std::optional<MissionControlVisibility> transition) {
            if (!runtime) {
                return;
            }
            auto afterTransition = [runtime, refreshStep] {
                if (runtime && runtime->m_missionControlVisibility == MissionControlVisibility::visible) {
                    refreshStep();
                }
            };
            if (transition) {
                runtime->handleMissionControlVisibility(*transition, afterTransition);
            } else {
                afterTransition();
            }
        });
    });
}

void AppRuntime::refreshActiveDesktop()
{
    // A good reading cancels any pending loss and publishes the position.
    if (const std::optional<ActiveDesktopPosition> position = m_activeDesktopReader.currentDesktop()) {
        m_activeDesktopLossTask.cancel();
        m_activeDesktopLossTask = {};
        setActiveDesktopPosition(position);
        return;
    }
    // Nothing is done when no position is known yet or when a loss is already pending, so repeated
    // failures do not restart the grace period.
    if (!m_activeDesktopPosition || m_activeDesktopLossTask.isValid()) {
        return;
    }
    // One failed reading is not a lost desktop: it is cleared only if no good reading comes within the grace.
    m_activeDesktopLossTask = RuntimeTask::start(m_scheduler, [runtime = QPointer(this)](const RuntimeTask &task) {
        task.sleep(activeDesktopLossGrace, [runtime, task] {
            if (task.isCancelled() || !runtime) {
                return;
            }
            runtime->setActiveDesktopPosition(std::nullopt);
            // The handle is emptied so that isValid() is false again and a later failure can start
            // a new grace period.
            runtime->m_activeDesktopLossTask = {};
        });
    });
}

void AppRuntime::stop()
{
    // Every task is cancelled and both monitors are stopped before state is touched, so no
    // callback can republish after the stop.
    m_missionControlSignalBurstTask.cancel();
    m_missionControlIdleVisibilityTask.cancel();
    m_missionControlVisibleSessionTask.cancel();
    m_activeDesktopLossTask.cancel();
    if (m_missionControlSignalMonitor) {
        m_missionControlSignalMonitor->stop();
    }
    if (m_desktopTopologyChangeMonitor) {
        m_desktopTopologyChangeMonitor->stop();
    }
    // Visibility is set directly rather than through handleMissionControlVisibility, so no
    // edit-session end or refresh runs. Overlays are hidden with hideAll instead.
    setMissionControlVisibility(MissionControlVisibility::hidden);
    m_refreshCoordinator.resetMissionControlSessionState();
    m_pointerInterceptionController.disarm();
    m_overlayVisualCoordinator.hideAll();
}

} // namespace QuilletKit
