#pragma once

#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/MissionControl/MissionControlStripSnapshot.h"
#include "QuilletKit/MissionControl/MissionControlVisibility.h"
#include "QuilletKit/Permissions/OverlayAvailability.h"
#include "QuilletKit/Permissions/PermissionStatusCoordinator.h"
#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Runtime/AppRuntimeRefreshResult.h"
#include "QuilletKit/Runtime/AppRuntimeRefreshTrigger.h"
#include "QuilletKit/Runtime/DesktopStripOverlayProjector.h"
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Concurrency {
class BackgroundExecutor;
}

namespace QuilletKit {

class AppDesktopManaging;
class AppRuntimeOverlayVisualCoordinator;
class AppRuntimeStripService;
class OverlayCoordinator;
class OverlayEditSessionControlling;

// The one road from Mission Control's desktop strip to the screen: asks whether Accessibility access is granted,
// reads one strip snapshot, lets the state store reconcile its records with it, projects the overlay desktops off
// the main thread, publishes them in the overlay model and asks for a visual pass. It decides the desktop count
// the runtime shows, keeping the last valid one across failed readings, and writes the topology trace lines.
//
// Refreshes are neither queued nor locked: each captures the session revision first and publishes only when it is
// still the same after its last read from the store, so a refresh that began before Mission Control opened or
// closed never shows its desktops in the new session. It owns no screen and no file. Main thread only.
class AppRuntimeRefreshCoordinator : public QObject
{
    Q_OBJECT

public:
    using Log = std::function<void(const QString &line)>;
    using Completion = std::function<void(const AppRuntimeRefreshResult &result)>;

    // Every reference must outlive the coordinator; `missionControlOpenTelemetry` may be null.
    AppRuntimeRefreshCoordinator(AppDesktopManaging &appDesktopStore, AppRuntimeStripService &thumbnailFrameService,
                                 PermissionStatusCoordinator permissionStatusCoordinator,
                                 OverlayCoordinator &overlayCoordinator,
                                 AppRuntimeOverlayVisualCoordinator &overlayVisualCoordinator,
                                 MissionControlOpenTelemetry *missionControlOpenTelemetry,
                                 Concurrency::BackgroundExecutor &backgroundExecutor, Log log,
                                 QObject *parent = nullptr);
    ~AppRuntimeRefreshCoordinator() override;

    // Always answers, once, on the main thread; never fails.
    void refresh(AppRuntimeRefreshTrigger trigger, MissionControlVisibility missionControlVisibility,
                 bool logLifecycleSummary, bool includeDiagnostics,
                 std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, Completion done);

    // Asks the trust state afresh on every call.
    OverlayAvailability overlayAvailability() const;
    // "available", or "unavailable (<message>)".
    static QString availabilityDescription(const OverlayAvailability &availability);

    std::optional<qint64> lastKnownValidDesktopCount() const { return m_lastKnownValidCount; }
    void forgetLastKnownValidDesktopCount() { m_lastKnownValidCount.reset(); }
    // Starts a new session generation: late results of earlier refreshes are dropped from now on.
    void resetMissionControlSessionState();
    qint64 sessionRevision() const { return m_sessionRevision; }

    // The raw values of the resolved identities, in order; unresolved desktops give nothing.
    static QStringList overlayIdentityTokens(const QList<OverlayDesktop> &desktops);
    static QString topologySyncLine(std::optional<qint64> previousDesktopCount, qint64 refreshedDesktopCount,
                                    const QStringList &previousTopologyTokens,
                                    const QStringList &refreshedTopologyTokens);
    static QString overlayOrderText(const QList<OverlayDesktop> &desktops);

private:
    struct Pass;

    void continueGranted(const std::shared_ptr<Pass> &pass);
    void readStrip(const std::shared_ptr<Pass> &pass);
    void handleMissingStrip(const std::shared_ptr<Pass> &pass, const QString &traceStrip);
    void handleSnapshot(const std::shared_ptr<Pass> &pass, const MissionControlStripSnapshot &snapshot);
    void syncCurrentSessionVisualState(const std::shared_ptr<Pass> &pass, const MissionControlStripSnapshot &snapshot,
                                       std::function<void(const QList<OverlayDesktop> &)> done);
    void projectCurrentSession(const MissionControlStripSnapshot &snapshot,
                               std::function<void(const QList<OverlayDesktop> &)> done);
    QList<DesktopIdentity> visibleOverlayIdentities(const MissionControlStripSnapshot &snapshot) const;
    void finishSnapshot(const std::shared_ptr<Pass> &pass, qint64 slotCount, const QList<OverlayDesktop> &published);
    void mark(const Pass &pass, MissionControlOpenTelemetry::Stage::Kind stage) const;
    void write(const QString &line) const;

    Degradation::Boundary m_boundary = Degradation::boundary(QStringLiteral("AppRuntimeRefreshCoordinator"));
    AppDesktopManaging &m_appDesktopStore;
    AppRuntimeStripService &m_thumbnailFrameService;
    DesktopStripOverlayProjector m_desktopStripOverlayProjector;
    PermissionStatusCoordinator m_permissionStatusCoordinator;
    OverlayCoordinator &m_overlayCoordinator;
    AppRuntimeOverlayVisualCoordinator &m_overlayVisualCoordinator;
    MissionControlOpenTelemetry *m_missionControlOpenTelemetry = nullptr;
    Concurrency::BackgroundExecutor &m_backgroundExecutor;
    Log m_log;
    qint64 m_sessionRevision = 0;
    std::optional<MissionControlVisibility> m_lastLoggedTopologyTriggerVisibility;
    std::optional<QString> m_lastLoggedOverlayOrder;
    // Set by every snapshot with slots; emptied only when the runtime resets the desktop state.
    std::optional<qint64> m_lastKnownValidCount;
};

} // namespace QuilletKit
