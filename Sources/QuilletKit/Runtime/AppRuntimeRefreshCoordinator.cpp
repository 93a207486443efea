/*
 * Refreshes the overlay from Mission Control's desktop strip as a chain of asynchronous steps: an
 * availability check, optional thumbnail diagnostics, a strip read, a store update, a projection
 * on the background executor, then showing the desktops and a visual pass, a topology log line and
 * the caller's completion. A shared Pass carries one request's inputs and captured prior state
 * through every callback. QPointer guards end the chain silently if the coordinator is destroyed,
 * and the caller's completion then never runs. A session revision, bumped by
 * resetMissionControlSessionState, keeps a projection that finishes after Mission Control opened
 * or closed from showing its desktops, while the last valid desktop count persists across
 * refreshes and feeds status text and diagnostics.
 */
#include "QuilletKit/Runtime/AppRuntimeRefreshCoordinator.h"

#include "Concurrency/BackgroundExecutor.h"
#include "QuilletKit/DesktopState/AppDesktopManaging.h"
#include "QuilletKit/DesktopState/ObservedDesktopStripState.h"
#include "QuilletKit/MissionControl/MissionControlStripServices.h"
#include "QuilletKit/Overlay/Editing/OverlayEditSessionControlling.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"

#include <QHash>
#include <QPointer>

#include <cmath>

namespace QuilletKit {

using StageKind = MissionControlOpenTelemetry::Stage::Kind;

namespace {

// Reported when the strip cannot be read or has no slots; the overlay is left as it is in that
// case.
const QString framesUnavailableStatus =
    QStringLiteral("Overlay unavailable until exact Mission Control thumbnail frames can be read.");

QString visibilityName(MissionControlVisibility visibility)
{
    // Every value other than `visible` is logged as "hidden".
    return visibility == MissionControlVisibility::visible ? QStringLiteral("visible") : QStringLiteral("hidden");
}

QString resolvedStatus(qint64 count)
{
    return QStringLiteral("Resolved ") + QString::number(count) + QStringLiteral(" desktops");
}

QString joinedTokens(const QStringList &tokens)
{
    // An empty list is written as "-", so the log fields are never blank.
    return tokens.isEmpty() ? QStringLiteral("-") : tokens.join(QLatin1Char(','));
}

// A QMap has unique keys, so every entry carries over one to one; only the ordering is lost.
QHash<QString, QString> toHash(const QMap<QString, QString> &map)
{
    QHash<QString, QString> hash;
    hash.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        hash.insert(it.key(), it.value());
    }
    return hash;
}

} // namespace

// What one refresh captured when it began.
struct AppRuntimeRefreshCoordinator::Pass
{
    AppRuntimeRefreshTrigger trigger = AppRuntimeRefreshTrigger::api;
    MissionControlVisibility visibility = MissionControlVisibility::hidden;
    bool logLifecycleSummary = false;
    bool includeDiagnostics = false;
    std::shared_ptr<OverlayEditSessionControlling> editSession;
    Completion done;
    // The session revision when the refresh began; a mismatch before showing means Mission Control
    // opened or closed in between.
    qint64 revision = 0;
    // The last valid count when the refresh began; it is empty before any strip was read and is
    // logged as "unknown".
    std::optional<qint64> previousCount;
    // Identity tokens of the model's desktops before this refresh, compared with the published
    // ones at the end.
    QStringList previousTokens;
    // Set only for the missionControlOpened trigger; mark stays silent for every other trigger.
    bool shouldTraceOpenLatency = false;
};

AppRuntimeRefreshCoordinator::AppRuntimeRefreshCoordinator(AppDesktopManaging &appDesktopStore,
                                                           AppRuntimeStripService &thumbnailFrameService,
                                                           PermissionStatusCoordinator permissionStatusCoordinator,
                                                           OverlayCoordinator &overlayCoordinator,
                                                           AppRuntimeOverlayVisualCoordinator &overlayVisualCoordinator,
                                                           MissionControlOpenTelemetry *missionControlOpenTelemetry,
                                                           Concurrency::BackgroundExecutor &backgroundExecutor, Log log,
                                                           QObject *parent)
    : QObject(parent)
    , m_appDesktopStore(appDesktopStore)
    , m_thumbnailFrameService(thumbnailFrameService)
    , m_permissionStatusCoordinator(std::move(permissionStatusCoordinator))
    , m_overlayCoordinator(overlayCoordinator)
    , m_overlayVisualCoordinator(overlayVisualCoordinator)
    , m_missionControlOpenTelemetry(missionControlOpenTelemetry)
    , m_backgroundExecutor(backgroundExecutor)
    , m_log(std::move(log))
{}

AppRuntimeRefreshCoordinator::~AppRuntimeRefreshCoordinator() = default;

OverlayAvailability AppRuntimeRefreshCoordinator::overlayAvailability() const
{
    return m_permissionStatusCoordinator.overlayAvailability();
}

QString AppRuntimeRefreshCoordinator::availabilityDescription(const OverlayAvailability &availability)
{
    // An unavailable result reads as, for example, "unavailable (<message>)" with the
    // availability's own message.
    if (availability.isAvailable()) {
        return QStringLiteral("available");
    }
    return QStringLiteral("unavailable (") + availability.message() + QLatin1Char(')');
}

void AppRuntimeRefreshCoordinator::resetMissionControlSessionState()
{
    // The bump makes any refresh still projecting drop its result. Clearing the logged state makes
    // the next session log its trigger and overlay order again, and the visual coordinator is
    // reset so its pending passes drop too.
    ++m_sessionRevision;
    m_lastLoggedTopologyTriggerVisibility.reset();
    m_lastLoggedOverlayOrder.reset();
    m_overlayVisualCoordinator.resetMissionControlSessionState();
}

QStringList AppRuntimeRefreshCoordinator::overlayIdentityTokens(const QList<OverlayDesktop> &desktops)
{
    QStringList tokens;
    for (const OverlayDesktop &desktop : desktops) {
        // Desktops without a resolved identity are skipped, so there can be fewer tokens than
        // desktops.
        if (const std::optional<DesktopIdentity> &identity = desktop.identity().identity()) {
            tokens.append(identity->rawValue());
        }
    }
    return tokens;
}

QString AppRuntimeRefreshCoordinator::topologySyncLine(std::optional<qint64> previousDesktopCount,
                                                       qint64 refreshedDesktopCount,
                                                       const QStringList &previousTopologyTokens,
                                                       const QStringList &refreshedTopologyTokens)
{
    QString previous = QStringLiteral("unknown");
    QString delta = QStringLiteral("unknown");
    // With a previous count of 3 and a refreshed count of 5, the line has prev=3 delta=+2; 5 to 3
    // gives delta=-2, and equal counts give delta=0.
    if (previousDesktopCount) {
        previous = QString::number(*previousDesktopCount);
        const qint64 difference = refreshedDesktopCount - *previousDesktopCount;
        delta = (difference > 0 ? QStringLiteral("+") : QString()) + QString::number(difference);
    }
    // The comparison is ordered, so desktops that only swapped places count as changed.
    const bool changed = previousTopologyTokens != refreshedTopologyTokens;
    return QStringLiteral("[topology] synced desktops=") + QString::number(refreshedDesktopCount) +
           QStringLiteral(" prev=") + previous + QStringLiteral(" delta=") + delta + QStringLiteral(" changed=") +
           (changed ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" prevIds=") +
           joinedTokens(previousTopologyTokens) + QStringLiteral(" newIds=") + joinedTokens(refreshedTopologyTokens);
}

QString AppRuntimeRefreshCoordinator::overlayOrderText(const QList<OverlayDesktop> &desktops)
{
    QStringList entries;
    for (const OverlayDesktop &desktop : desktops) {
        const std::optional<DesktopIdentity> &identity = desktop.identity().identity();
        // The left edge is rounded to the nearest integer; a desktop without a thumbnail frame is
        // listed with x=-1.
        const qint64 x = desktop.thumbnailFrame() ? std::llround(desktop.thumbnailFrame()->left()) : -1;
        entries.append((identity ? identity->rawValue() : QStringLiteral("unresolved")) + QStringLiteral(":'") +
                       desktop.displayName() + QStringLiteral("' x=") + QString::number(x));
    }
    return entries.join(QStringLiteral(" | "));
}

void AppRuntimeRefreshCoordinator::write(const QString &line) const
{
    if (m_log) {
        m_log(line);
    }
}

void AppRuntimeRefreshCoordinator::mark(const Pass &pass, StageKind stage) const
{
    // The telemetry pointer may be null, and only a refresh triggered by Mission Control opening
    // records stages.
    if (pass.shouldTraceOpenLatency && m_missionControlOpenTelemetry) {
        m_missionControlOpenTelemetry->mark(stage);
    }
}

void AppRuntimeRefreshCoordinator::refresh(AppRuntimeRefreshTrigger trigger,
                                           MissionControlVisibility missionControlVisibility, bool logLifecycleSummary,
                                           bool includeDiagnostics,
                                           std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController,
                                           Completion done)
{
    // Shared so that every asynchronous step reads and completes the same request, and it lives as
    // long as the last callback holding it.
    auto pass = std::make_shared<Pass>();
    pass->trigger = trigger;
    pass->visibility = missionControlVisibility;
    pass->logLifecycleSummary = logLifecycleSummary;
    pass->includeDiagnostics = includeDiagnostics;
    pass->editSession = std::move(overlayEditSessionController);
    pass->done = std::move(done);
    pass->revision = m_sessionRevision;
    // Prior count and tokens are captured before any read, so finishSnapshot compares the result
    // against the state before this refresh.
    pass->previousCount = m_lastKnownValidCount;
    pass->previousTokens = overlayIdentityTokens(m_overlayCoordinator.desktops());
    pass->shouldTraceOpenLatency = trigger == AppRuntimeRefreshTrigger::missionControlOpened;

    // Logged only when visibility differs from the last logged value; a session reset clears that
    // value, so each session logs its first trigger.
    if (m_lastLoggedTopologyTriggerVisibility != missionControlVisibility) {
        write(QStringLiteral("[topology-trigger] source=") + toRaw(trigger) + QStringLiteral(" mc=") +
              visibilityName(missionControlVisibility));
        m_lastLoggedTopologyTriggerVisibility = missionControlVisibility;
    }
    mark(*pass, StageKind::refreshStart);

    const OverlayAvailability availability = overlayAvailability();
    // Without availability, the model is closed and the edit session is told nothing is on screen
    // with interception off. A visual pass then brings the presenter in line, and the caller's
    // completion runs only after that pass.
    if (!availability.isAvailable()) {
        if (logLifecycleSummary) {
            write(QStringLiteral("[overlay] accessibility-unavailable message=") + availability.message() +
                  QStringLiteral(" settings=") + availability.settingsUrl().toString());
        }
        m_overlayCoordinator.handleMissionControlClosed();
        if (pass->editSession) {
            // This goes before the pass, so the pointer tap is off at once rather than after the
            // asynchronous pass.
            pass->editSession->syncPresentedOverlay({}, {}, false);
        }
        m_overlayVisualCoordinator.syncOverlayUpdatePass(
            missionControlVisibility, m_overlayCoordinator, pass->editSession,
            [guard = QPointer(this), pass, availability] {
                if (guard) {
                    pass->done({availability, guard->m_lastKnownValidCount, availability.message()});
                }
            });
        return;
    }

    if (!includeDiagnostics) {
        continueGranted(pass);
        return;
    }
    // Uses the last valid count when it is at least 2, otherwise 1. A last count of 4 asks for 4;
    // a count of 1 or none asks for 1.
    const int expectedDesktopCount =
        m_lastKnownValidCount && *m_lastKnownValidCount >= 2 ? int(*m_lastKnownValidCount) : 1;
    m_thumbnailFrameService.diagnosticsSummary(expectedDesktopCount,
                                               [guard = QPointer(this), pass](const QStringList &lines) {
                                                   // If the coordinator was destroyed while diagnostics
                                                   // were read, the chain stops and `done` is never
                                                   // called.
                                                   if (!guard) {
                                                       return;
                                                   }
                                                   for (const QString &line : lines) {
                                                       guard->write(QStringLiteral("[diagnostics] Thumbnail "
                                                                                   "diagnostics: ") +
                                                                    line);
                                                   }
                                                   guard->continueGranted(pass);
                                               });
}

void AppRuntimeRefreshCoordinator::continueGranted(const std::shared_ptr<Pass> &pass)
{
    // With Mission Control hidden, the last valid count is reported. Before any valid count
    // exists, the status is the description of a default-constructed availability.
    if (pass->visibility == MissionControlVisibility::hidden) {
        // Nothing is read from Mission Control while it is closed, and the overlay is left as it is.
        const QString status =
            m_lastKnownValidCount ? resolvedStatus(*m_lastKnownValidCount) : availabilityDescription({});
        pass->done({OverlayAvailability::available(), m_lastKnownValidCount, status});
        return;
    }
    readStrip(pass);
}

void AppRuntimeRefreshCoordinator::readStrip(const std::shared_ptr<Pass> &pass)
{
    // The service reads the accessibility tree off the main thread and answers here on a later turn.
    m_thumbnailFrameService.currentStripSnapshot(
        [guard = QPointer(this), pass](const std::optional<MissionControlStripSnapshot> &snapshot) {
            if (!guard) {
                return;
            }
            // A missing snapshot is traced as "hidden". A snapshot without slots is traced as
            // "row-unavailable" and records stripVisibilityVisible first.
            if (!snapshot) {
                guard->handleMissingStrip(pass, QStringLiteral("hidden"));
                return;
            }
            guard->mark(*pass, StageKind::stripVisibilityVisible);
            if (snapshot->slots.isEmpty()) {
                guard->handleMissingStrip(pass, QStringLiteral("row-unavailable"));
                return;
            }
            guard->handleSnapshot(pass, *snapshot);
        });
}

void AppRuntimeRefreshCoordinator::handleMissingStrip(const std::shared_ptr<Pass> &pass, const QString &traceStrip)
{
    m_thumbnailFrameService.currentLiveDesktopStripIdentityDiagnostics(
        [guard = QPointer(this), pass, traceStrip](const QStringList &diagnostics) {
            if (!guard) {
                return;
            }
            // The store refuses an observation without slots; it keeps it, with these lines, as its last rejected
            // strip for the diagnostics pages.
            guard->m_appDesktopStore.observeObservedStrip(
                ObservedDesktopStripState::observingAXHashes({}, diagnostics, {}, {}));
            guard->mark(*pass, StageKind::stripSnapshotUnavailable);
            if (pass->logLifecycleSummary) {
                guard->write(QStringLiteral("[topology-cycle] strip=") + traceStrip + QStringLiteral(" prevIds=") +
                             pass->previousTokens.join(QLatin1Char(',')));
            }
            // The last valid count is reported unchanged; a failed read never clears it.
            pass->done({OverlayAvailability::available(), guard->m_lastKnownValidCount, framesUnavailableStatus});
        });
}

void AppRuntimeRefreshCoordinator::handleSnapshot(const std::shared_ptr<Pass> &pass,
                                                  const MissionControlStripSnapshot &snapshot)
{
    mark(*pass, StageKind::stripSnapshotReady);
    const qint64 slotCount = snapshot.slots.size();
    // Stored before projection, so it counts even when the pass is later dropped for a session
    // change.
    m_lastKnownValidCount = slotCount;
    syncCurrentSessionVisualState(pass, snapshot,
                                  [guard = QPointer(this), pass, slotCount](const QList<OverlayDesktop> &published) {
                                      if (guard) {
                                          guard->finishSnapshot(pass, slotCount, published);
                                      }
                                  });
}

void AppRuntimeRefreshCoordinator::finishSnapshot(const std::shared_ptr<Pass> &pass, qint64 slotCount,
                                                  const QList<OverlayDesktop> &published)
{
    const AppRuntimeRefreshResult result{OverlayAvailability::available(), slotCount, resolvedStatus(slotCount)};
    const QStringList refreshedTokens = overlayIdentityTokens(published);
    const bool tokensChanged = refreshedTokens != pass->previousTokens;
    // With an unchanged count, the line is written only if identities changed or a summary was
    // requested; a different count, including none before, always writes it.
    if (pass->previousCount == slotCount) {
        if (tokensChanged || pass->logLifecycleSummary) {
            write(topologySyncLine(slotCount, slotCount, pass->previousTokens, refreshedTokens));
        }
    } else {
        write(topologySyncLine(pass->previousCount, slotCount, pass->previousTokens, refreshedTokens));
    }
    // Identity diagnostics are fetched and logged before completing only when the count or
    // identities changed.
    const bool topologyChanged = pass->previousCount != slotCount || tokensChanged;
    if (!topologyChanged) {
        pass->done(result);
        return;
    }
    m_thumbnailFrameService.currentLiveDesktopStripIdentityDiagnostics(
        [guard = QPointer(this), pass, result](const QStringList &lines) {
            if (!guard) {
                return;
            }
            for (const QString &line : lines) {
                guard->write(QStringLiteral("[strip-identity] ") + line);
            }
            pass->done(result);
        });
}

void AppRuntimeRefreshCoordinator::syncCurrentSessionVisualState(
    const std::shared_ptr<Pass> &pass, const MissionControlStripSnapshot &snapshot,
    std::function<void(const QList<OverlayDesktop> &)> done)
{
    m_thumbnailFrameService.currentLiveDesktopStripIdentityDiagnostics(
        [guard = QPointer(this), pass, snapshot, done](const QStringList &diagnostics) {
            if (!guard) {
                return;
            }
            // The store gets the strip's hashes, the identity diagnostics and both maps converted
            // to hashes before the projection reads its state.
            guard->m_appDesktopStore.observeObservedStrip(ObservedDesktopStripState::observingAXHashes(
                snapshot.desktopHashes, diagnostics, toHash(snapshot.displayIdentifiersByHash),
                toHash(snapshot.displayNames)));
            guard->mark(*pass, StageKind::storeObservedStrip);
            // The projection reads the store state just updated, so it must follow
            // observeObservedStrip.
            guard->projectCurrentSession(snapshot, [guard, pass, done](const QList<OverlayDesktop> &desktops) {
                if (!guard) {
                    return;
                }
                AppRuntimeRefreshCoordinator &self = *guard;
                self.mark(*pass, StageKind::overlayProjected);
                const QString order = overlayOrderText(desktops);
                // The overlay order is logged only when it differs from the last logged order in
                // this session.
                if (self.m_lastLoggedOverlayOrder != order) {
                    self.write(QStringLiteral("[overlay-order] ") + order);
                    self.m_lastLoggedOverlayOrder = order;
                }
                const DesktopPalette palette = self.m_appDesktopStore.palette();
                if (self.m_sessionRevision != pass->revision) {
                    // Mission Control opened or closed while this refresh was under way.
                    done({});
                    return;
                }
                // The model is updated before the visual pass, because that pass builds its
                // snapshot from the model's current desktops.
                self.m_overlayCoordinator.show(desktops, palette);
                self.mark(*pass, StageKind::overlayStateReady);
                self.m_overlayVisualCoordinator.syncOverlayUpdatePass(
                    MissionControlVisibility::visible, self.m_overlayCoordinator, pass->editSession,
                    [guard, pass, desktops, done] {
                        if (guard) {
                            guard->mark(*pass, StageKind::overlaySyncRequested);
                            done(desktops);
                        }
                    });
            });
        });
}

QList<DesktopIdentity>
AppRuntimeRefreshCoordinator::visibleOverlayIdentities(const MissionControlStripSnapshot &snapshot) const
{
    QList<DesktopIdentity> identities;
    for (const MissionControlStripSlot &slot : snapshot.slots) {
        // Slots for which require yields no hash are left out, so there can be fewer identities
        // than slots.
        if (const std::optional<QString> hash =
                m_boundary.require(slot.axHashText, QStringLiteral("Missing AX hash for visible overlay slot"))) {
            identities.append(DesktopIdentity(*hash));
        }
    }
    return identities;
}

void AppRuntimeRefreshCoordinator::projectCurrentSession(const MissionControlStripSnapshot &snapshot,
                                                         std::function<void(const QList<OverlayDesktop> &)> done)
{
    // Store state and identities are read here, before the hand-off. The lambda captures copies of
    // them and of the projector, so the background work touches no member.
    const AXOverlayStateSnapshot state = m_appDesktopStore.stateSnapshot();
    const QList<DesktopIdentity> identities = visibleOverlayIdentities(snapshot);
    // The executor gets this object and `done`, and the projected desktops are passed to `done`.
    m_backgroundExecutor.run(
        this,
        [projector = m_desktopStripOverlayProjector, snapshot, identities, state] {
            return projector.project(snapshot, identities, state);
        },
        std::move(done));
}

} // namespace QuilletKit
