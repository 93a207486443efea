/*
 * Declares the runtime object that the application's menu bar and overlay read their live state
 * from and send user actions to. Its public getters and the two Qt properties expose cached state.
 * Each setter below is private, so the state changes only through the runtime's own operations and
 * loops, and the matching signal tells observers. The loop entry points take their observers and
 * monitors as shared pointers, and the runtime keeps them in fields alongside one task handle per
 * loop.
 */
#pragma once

#include "Concurrency/Scheduler.h"
#include "QuilletKit/MissionControl/MissionControlVisibility.h"
#include "QuilletKit/MissionControl/MissionControlWorkaround.h"
#include "QuilletKit/Overlay/OverlayEditCommitHandling.h"
#include "QuilletKit/Palette/DesktopPalette.h"
#include "QuilletKit/Permissions/OverlayAvailability.h"
#include "QuilletKit/Permissions/PermissionStatusCoordinator.h"
#include "QuilletKit/Runtime/AppRuntimeRefreshTrigger.h"
#include "QuilletKit/Runtime/RuntimeTask.h"
#include "QuilletKit/Spaces/ActiveDesktopPosition.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"
#include "QuilletKit/Spaces/DesktopTopologyChangeSource.h"

#include <QObject>
#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace QuilletKit {

// These types appear in this header only by reference, raw pointer or shared_ptr, so forward
// declarations are enough here and their full definitions stay out of every includer.
class AppDesktopManaging;
class AppRuntimeOverlayVisualCoordinator;
class AppRuntimeRefreshCoordinator;
class DebugLogStore;
class DesktopStateResetting;
class DesktopTopologyChangeMonitoring;
class LaunchAtLoginStore;
class MissionControlOpenTelemetry;
class MissionControlSignalMonitoring;
class MissionControlStateObserver;
class OverlayCoordinator;
class OverlayEditSessionControlling;
class OverlayInteractionSessionControlling;
class OverlayPointerInterceptionControlling;
class UserDefaults;
struct OverlayEditSessionOutcome;

// The application's live state and what drives it: the desktop count, the availability and status the menu bar
// shows, the current desktop, the user's switches, and Mission Control's visibility as the runtime believes it.
// Its loops find out by polling when Mission Control opens and closes, open and close the overlay session, keep the
// labels refreshed while it is open, and carry out the user's renames, colour choices, resets and settings.
//
// Every loop is a cancellable task on the main thread that holds the runtime weakly; nothing is locked or queued:
// stale refresh results are dropped by the refresh and visual coordinators' revision counters. It owns the edit
// session controller it builds; everything else is lent to it. Main thread only.
class AppRuntime final
    : public QObject
    , public OverlayEditCommitHandling
{
    Q_OBJECT
    Q_PROPERTY(bool menuBarPreviewEnabled READ isMenuBarPreviewEnabled NOTIFY menuBarPreviewEnabledChanged)
    Q_PROPERTY(QString latestRuntimeStatus READ latestRuntimeStatus NOTIFY latestRuntimeStatusChanged)

public:
    using Completion = std::function<void()>;

    // What the runtime is lent; every reference must outlive it. The store is usually one object behind both of
    // its interfaces.
    struct Dependencies
    {
        // Every member except three is a reference. The aggregate therefore has no default
        // constructor, and each of these references must be bound when it is built.
        OverlayCoordinator &overlayCoordinator;
        LaunchAtLoginStore &launchAtLoginStore;
        DebugLogStore &debugLogStore;
        AppDesktopManaging &appDesktopStore;
        DesktopStateResetting &desktopStateResetter;
        // Held by value, unlike its neighbours. The runtime works with its own copy rather than a
        // lent object.
        PermissionStatusCoordinator permissionStatusCoordinator;
        AppRuntimeRefreshCoordinator &refreshCoordinator;
        AppRuntimeOverlayVisualCoordinator &overlayVisualCoordinator;
        // The only optional dependency. It stays null when no telemetry is supplied.
        MissionControlOpenTelemetry *missionControlOpenTelemetry = nullptr;
        // Also held by value, and copied into the const member m_activeDesktopReader.
        ActiveDesktopReader activeDesktopReader;
        UserDefaults &preferences;
        OverlayInteractionSessionControlling &overlayInteractionSessionController;
        OverlayPointerInterceptionControlling &overlayPointerInterceptionController;
        Concurrency::Scheduler &scheduler;
    };

    // Also the starting value of m_visibleSessionPollingInterval, which
    // visibleSessionPollingInterval() reports.
    static constexpr Concurrency::Duration defaultVisibleSessionPollingInterval = std::chrono::milliseconds(10);
    static constexpr Concurrency::Duration visibleSessionCloseDetectionDelay = std::chrono::milliseconds(250);
    static constexpr Concurrency::Duration activeDesktopLossGrace = std::chrono::milliseconds(750);

    // Without an edit session controller, builds the real one over its own session owner. Debug features stay
    // off whatever `debugFeaturesEnabled` says. Starts nothing.
    AppRuntime(Dependencies dependencies, bool debugFeaturesEnabled, int operatingSystemMajorVersion,
               std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController = {},
               QObject *parent = nullptr);
    ~AppRuntime() override;

    bool isMenuBarPreviewEnabled() const { return m_menuBarPreviewEnabled; }
    // Reads a const member, so the answer is fixed once the runtime is constructed.
    bool isV27ToolboxAvailable() const { return m_v27ToolboxAvailable; }
    // Returns the stored set by reference, whereas enabledMissionControlWorkarounds builds and
    // returns a separate set by value.
    const QSet<MissionControlWorkaround> &savedMissionControlWorkarounds() const
    {
        return m_savedMissionControlWorkarounds;
    }
    QSet<MissionControlWorkaround> enabledMissionControlWorkarounds() const;
    // These getters return references into the runtime. A reference a caller keeps sees each later
    // change and dangles once the runtime is destroyed.
    const std::optional<ActiveDesktopPosition> &activeDesktopPosition() const { return m_activeDesktopPosition; }
    const OverlayAvailability &overlayAvailability() const { return m_overlayAvailability; }
    const std::optional<qint64> &currentDesktopCount() const { return m_currentDesktopCount; }
    const QString &latestRuntimeStatus() const { return m_latestRuntimeStatus; }
    MissionControlVisibility missionControlVisibility() const { return m_missionControlVisibility; }
    bool isMissionControlSignalBurstActive() const { return m_missionControlSignalBurstActive; }
    // A constant, not a Q_PROPERTY, so there is no change signal to wait for.
    bool debugFeaturesEnabled() const { return false; }
    // The member is a reference, so this const getter still hands out a mutable store. Callers can
    // change launch-at-login state through a const runtime.
    LaunchAtLoginStore &launchAtLoginStore() const { return m_launchAtLoginStore; }
    // Copying the returned pointer shares ownership of the controller with the runtime.
    const std::shared_ptr<OverlayEditSessionControlling> &overlayEditSessionController() const
    {
        return m_overlayEditSessionController;
    }
    Concurrency::Duration visibleSessionPollingInterval() const { return m_visibleSessionPollingInterval; }

    // Reads the overlay's availability afresh and publishes it with its status sentence: what the popover shows
    // as it opens, and what follows the permission gate finding access missing, since no refresh comes then.
    void republishOverlayAvailability();

    // User operations.
    void requestAccessibilityPermission();
    void handleResetAppStateRequest();
    // Overrides from OverlayEditCommitHandling. Each reports back through done, and the colour
    // selection may arrive as an empty optional.
    void selectOverlayColor(const QString &slotID, const DesktopIdentity &identity,
                            std::function<void(std::optional<DesktopOverlayColorSelection>)> done) override;
    void commitEdit(const DesktopIdentity &identity, const QString &draftName, OverlayEditCommitReason reason,
                    std::function<void()> done) override;
    // Paired with toggleLaunchAtStartup, which takes no argument and flips the current state
    // rather than setting a given one.
    bool launchAtStartupEnabled() const;
    void toggleLaunchAtStartup();
    void setMenuBarPreviewEnabled(bool enabled);
    bool missionControlWorkaroundEnabled(MissionControlWorkaround workaround) const;
    void setMissionControlWorkaroundEnabled(bool enabled, MissionControlWorkaround workaround);
    void runStartupDiagnostics(bool logToDebugStore);
    void refreshDiagnostics();
    bool missionControlDebugOverlayEnabled() const;
    void setMissionControlDebugOverlayEnabled(bool enabled);
    // Both resets default done to an empty Completion, so callers may omit it.
    void resetDesktopOverlayState(Completion done = {});
    void resetAppState(Completion done = {});
    DesktopPalette currentPalette() const;

    // Loops and refresh entry points.
    void startObservingMissionControl(std::shared_ptr<MissionControlStateObserver> observer,
                                      std::shared_ptr<MissionControlSignalMonitoring> signalMonitor,
                                      Concurrency::Duration signalBurstPollingInterval,
                                      Concurrency::Duration signalBurstDuration,
                                      Concurrency::Duration idleVisibilityPollingInterval,
                                      Concurrency::Duration visibleSessionPollingInterval);
    // Takes shared ownership of the monitor, matching the m_desktopTopologyChangeMonitor field.
    void startDesktopTopologyChangeMonitoring(std::shared_ptr<DesktopTopologyChangeMonitoring> monitor);
    void handlePotentialMissionControlSignal();
    void handleDesktopTopologyMonitorSignal(DesktopTopologyChangeSource source, Completion done = {});
    void refreshDesktopTopologyAndOverlay(Completion done = {});
    void handleManualRefreshRequest();
    // Takes the observer by const reference, so the call itself adds no ownership.
    void pollMissionControlTransition(const std::shared_ptr<MissionControlStateObserver> &observer,
                                      Completion done = {});
    void handleMissionControlVisibility(MissionControlVisibility visibility, Completion done = {});
    void refreshActiveDesktop();
    void stop();

Q_SIGNALS:
    // Of these eight signals, only menuBarPreviewEnabledChanged and latestRuntimeStatusChanged are
    // NOTIFY signals of a Q_PROPERTY. Each signal shares its state's name with a private setter
    // below.
    void menuBarPreviewEnabledChanged();
    void savedMissionControlWorkaroundsChanged();
    void activeDesktopPositionChanged();
    void overlayAvailabilityChanged();
    void currentDesktopCountChanged();
    void latestRuntimeStatusChanged();
    void missionControlVisibilityChanged();
    void missionControlSignalBurstActiveChanged();

private:
    // Only declared here. runBurstRound receives it through a shared_ptr, so its layout stays out
    // of this header.
    struct Burst;

    // The two flags and the trigger are the only ways a caller shapes a refresh. done is taken by
    // value even though it may be empty.
    void refreshDesktopTopologyAndOverlayState(AppRuntimeRefreshTrigger trigger, bool logLifecycleSummary,
                                               bool includeDiagnostics, Completion done);
    void commitVisibleSessionReorder(const DesktopIdentity &draggedIdentity, const QPointF &dropLocation);
    void handleEditSessionOutcome(const OverlayEditSessionOutcome &outcome);
    void resetState(bool wholeApplication, Completion done);
    // Takes its own polling interval and duration, separate from the idle and visible-session
    // intervals.
    void runMissionControlSignalBurst(const std::shared_ptr<MissionControlStateObserver> &observer,
                                      const QString &source, Concurrency::Duration pollingInterval,
                                      Concurrency::Duration duration);
    void runBurstRound(const std::shared_ptr<Burst> &burst);
    void startIdleMissionControlVisibilityLoop(const std::shared_ptr<MissionControlStateObserver> &observer,
                                               Concurrency::Duration pollingInterval);
    void startVisibleMissionControlSessionLoop();
    // Receives the task handle and the moment close detection began. The close delay is measured
    // from that passed-in time rather than from a member.
    void runVisibleSessionRound(const RuntimeTask &task, const std::shared_ptr<MissionControlStateObserver> &observer,
                                Concurrency::MonotonicTime closeDetectionStart);
    void closeOverlaySession(Completion done);

    // These setters are private, so outside code can only read the state through the getters and
    // follow it through the signals.
    void setMenuBarPreviewEnabledValue(bool enabled);
    void setSavedMissionControlWorkarounds(const QSet<MissionControlWorkaround> &workarounds);
    void setActiveDesktopPosition(const std::optional<ActiveDesktopPosition> &position);
    void setOverlayAvailability(const OverlayAvailability &availability);
    // Returns the status sentence it published.
    QString publishOverlayAvailability();
    void setCurrentDesktopCount(const std::optional<qint64> &count);
    void setLatestRuntimeStatus(const QString &status);
    void setMissionControlVisibility(MissionControlVisibility visibility);
    void setMissionControlSignalBurstActive(bool active);
    // const, so tracing cannot alter runtime state through this.
    void trace(const QString &line) const;

    // Members are initialised in this declaration order, whatever order the constructor lists them
    // in. A member initialised from another member must be declared after it. The preview flag
    // starts true.
    bool m_menuBarPreviewEnabled = true;
    // Being const, it can only be set in the constructor's initialiser list.
    const bool m_v27ToolboxAvailable;
    QSet<MissionControlWorkaround> m_savedMissionControlWorkarounds;
    // The reference members cannot be rebound after construction, so a runtime is tied to one set
    // of lent objects for its whole life.
    OverlayPointerInterceptionControlling &m_pointerInterceptionController;
    UserDefaults &m_preferences;
    std::optional<ActiveDesktopPosition> m_activeDesktopPosition;
    // One RuntimeTask handle per loop or delayed action. Each field holds only the latest task of
    // its kind.
    RuntimeTask m_activeDesktopLossTask;
    OverlayAvailability m_overlayAvailability;
    std::optional<qint64> m_currentDesktopCount;
    // Reported by the latestRuntimeStatus property until the first status replaces it.
    QString m_latestRuntimeStatus = QStringLiteral("Initializing");
    DebugLogStore &m_debugLogStore;
    OverlayCoordinator &m_overlayCoordinator;
    LaunchAtLoginStore &m_launchAtLoginStore;
    // A const copy of the reader passed in Dependencies.
    const ActiveDesktopReader m_activeDesktopReader;
    AppDesktopManaging &m_appDesktopStore;
    DesktopStateResetting &m_desktopStateResetter;
    PermissionStatusCoordinator m_permissionStatusCoordinator;
    AppRuntimeRefreshCoordinator &m_refreshCoordinator;
    AppRuntimeOverlayVisualCoordinator &m_overlayVisualCoordinator;
    // Null when no telemetry was supplied, so each use of it needs a null check.
    MissionControlOpenTelemetry *m_missionControlOpenTelemetry = nullptr;
    Concurrency::Scheduler &m_scheduler;
    std::shared_ptr<OverlayEditSessionControlling> m_overlayEditSessionController;
    RuntimeTask m_missionControlSignalBurstTask;
    // The value behind isMissionControlSignalBurstActive and
    // missionControlSignalBurstActiveChanged, kept apart from the burst task handle on the line
    // above.
    bool m_missionControlSignalBurstActive = false;
    RuntimeTask m_missionControlIdleVisibilityTask;
    RuntimeTask m_missionControlVisibleSessionTask;
    // Shared ownership keeps the observer and both monitors alive at least as long as the runtime
    // holds them.
    std::shared_ptr<MissionControlSignalMonitoring> m_missionControlSignalMonitor;
    std::shared_ptr<MissionControlStateObserver> m_missionControlObserver;
    std::shared_ptr<DesktopTopologyChangeMonitoring> m_desktopTopologyChangeMonitor;
    // Starts hidden, before any poll has reported Mission Control's visibility.
    MissionControlVisibility m_missionControlVisibility = MissionControlVisibility::hidden;
    // Reported through visibleSessionPollingInterval(). It starts at the 10 ms default declared
    // above.
    Concurrency::Duration m_visibleSessionPollingInterval = defaultVisibleSessionPollingInterval;
};

} // namespace QuilletKit
