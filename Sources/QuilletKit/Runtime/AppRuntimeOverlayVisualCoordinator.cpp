/*
 * Presents overlay layouts in passes that first refresh the Mission Control debug snapshot, which
 * may take two asynchronous service answers, and only then reach the presenter and, for full
 * passes, the edit session. Each pass captures the presentation revision when it starts and
 * compares it in its last callback, while hideAll and resetMissionControlSessionState bump it.
 * QPointer guards on this object and on the overlay coordinator let late callbacks notice that
 * either was destroyed. Every path through every callback ends in finish, so a caller's completion
 * runs whether the pass presented or was dropped.
 */
#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"

#include "QuilletKit/MissionControl/MissionControlStripServices.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"

#include <QHash>
#include <QPointer>

#include <cmath>

namespace QuilletKit {

namespace {

// Lets each exit path complete a caller's optional completion in one call, skipping an empty one.
void finish(const std::function<void()> &done)
{
    if (done) {
        done();
    }
}

} // namespace

AppRuntimeOverlayVisualCoordinator::AppRuntimeOverlayVisualCoordinator(AppRuntimeStripService &thumbnailFrameService,
                                                                       OverlayPresenting &overlayPresenter,
                                                                       OverlayDesktopLayoutBuilder overlayLayoutBuilder,
                                                                       bool capturesMissionControlDrags, Log log,
                                                                       QObject *parent)
    : QObject(parent)
    , m_thumbnailFrameService(thumbnailFrameService)
    , m_overlayPresenter(overlayPresenter)
    , m_overlayLayoutBuilder(std::move(overlayLayoutBuilder))
    , m_log(std::move(log))
    , m_capturesMissionControlDrags(capturesMissionControlDrags)
{}

AppRuntimeOverlayVisualCoordinator::~AppRuntimeOverlayVisualCoordinator() = default;

OverlayEditSessionSnapshot
AppRuntimeOverlayVisualCoordinator::currentOverlaySnapshot(const OverlayCoordinator &overlayCoordinator) const
{
    // The desktops are read once, so the snapshot's desktops and the layouts built from them come
    // from the same model state.
    const QList<OverlayDesktop> desktops = overlayCoordinator.desktops();
    return {desktops, m_overlayLayoutBuilder.build(desktops, overlayCoordinator.activeEditIdentity())};
}

void AppRuntimeOverlayVisualCoordinator::syncOverlayUpdatePass(
    MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
    std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, Completion done)
{
    // `true` lets interception follow the model; it is still off unless the model is visible and
    // reports no unavailable message.
    runPass(missionControlVisibility, overlayCoordinator, std::move(overlayEditSessionController), true,
            std::move(done));
}

void AppRuntimeOverlayVisualCoordinator::preserveStableOverlayDuringTransientTopologyMismatch(
    MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
    std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, Completion done)
{
    // `false` keeps pointer interception off for this pass, whatever the model says.
    runPass(missionControlVisibility, overlayCoordinator, std::move(overlayEditSessionController), false,
            std::move(done));
}

void AppRuntimeOverlayVisualCoordinator::runPass(
    MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
    std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, bool allowInterceptionFromModel,
    Completion done)
{
    // Captured before any asynchronous work; the final callback drops the pass if a hide or reset
    // has bumped it since.
    const qint64 revision = m_presentationRevision;
    // The snapshot is taken now, not in the callback, so the presenter and the edit session get
    // the model as it stood when the pass began.
    const OverlayEditSessionSnapshot snapshot = currentOverlaySnapshot(overlayCoordinator);
    refreshMissionControlDebugOverlay(
        snapshot.layouts, missionControlVisibility, overlayCoordinator,
        [this, guard = QPointer(this), coordinator = QPointer(&overlayCoordinator), revision, snapshot,
         editSession = std::move(overlayEditSessionController), allowInterceptionFromModel, done = std::move(done)] {
            // A hide or a new session while the pass waited makes it stale: it must not bring panels back.
            if (!guard || !coordinator || m_presentationRevision != revision) {
                finish(done);
                return;
            }
            m_overlayPresenter.syncOverlay(*coordinator, snapshot.layouts);
            // The revision and coordinator are checked again after the presenter returns, so a
            // hide during syncOverlay stops the edit session from being told of panels that are
            // gone. With no edit session, the presenter step alone runs.
            if (m_presentationRevision == revision && coordinator && editSession) {
                // All three must hold. A preserve pass always gives false, and so does a visible
                // model that carries an unavailable message.
                const bool allowsPointerInterception = allowInterceptionFromModel && coordinator->isVisible() &&
                                                       !coordinator->unavailableMessage().has_value();
                editSession->syncPresentedOverlay(snapshot.desktops, snapshot.layouts, allowsPointerInterception);
            }
            finish(done);
        });
}

void AppRuntimeOverlayVisualCoordinator::syncOverlayVisuals(const QList<OverlayDesktopLayout> &layouts,
                                                            MissionControlVisibility missionControlVisibility,
                                                            OverlayCoordinator &overlayCoordinator, Completion done)
{
    // Same revision gating as runPass, but it presents the caller's layouts and skips the
    // edit-session step.
    const qint64 revision = m_presentationRevision;
    refreshMissionControlDebugOverlay(layouts, missionControlVisibility, overlayCoordinator,
                                      [this, guard = QPointer(this), coordinator = QPointer(&overlayCoordinator),
                                       revision, layouts, done = std::move(done)] {
                                          if (guard && coordinator && m_presentationRevision == revision) {
                                              m_overlayPresenter.syncOverlay(*coordinator, layouts);
                                          }
                                          finish(done);
                                      });
}

void AppRuntimeOverlayVisualCoordinator::hideAll()
{
    // Bumped before hiding, so a pass still waiting on the strip service finds a stale revision
    // and does not bring panels back.
    ++m_presentationRevision;
    m_overlayPresenter.hideAll();
}

void AppRuntimeOverlayVisualCoordinator::resetMissionControlSessionState()
{
    ++m_presentationRevision;
    // Clearing the last traced text makes the next session trace its attribute diagnostics again,
    // even if they match the previous session's.
    m_lastLoggedAXAttributeDiagnostics.reset();
}

void AppRuntimeOverlayVisualCoordinator::refreshMissionControlDebugOverlay(
    const QList<OverlayDesktopLayout> &layouts, MissionControlVisibility missionControlVisibility,
    OverlayCoordinator &overlayCoordinator, Completion done)
{
    // When Mission Control is hidden or the debug overlay is off, the stored snapshot is cleared
    // only if one is set, and the completion runs synchronously.
    if (missionControlVisibility == MissionControlVisibility::hidden ||
        !overlayCoordinator.isMissionControlDebugOverlayEnabled()) {
        if (overlayCoordinator.missionControlDebugSnapshot()) {
            overlayCoordinator.setMissionControlDebugSnapshot(std::nullopt);
        }
        finish(done);
        return;
    }
    // Made once and copied into both nested callbacks, so each can tell whether this object or the
    // coordinator has gone.
    const QPointer guard(this);
    const QPointer coordinator(&overlayCoordinator);
    m_thumbnailFrameService.currentLiveDesktopStripAttributeDiagnostics(
        [this, guard, coordinator, layouts, done = std::move(done)](const QStringList &lines) {
            if (!guard || !coordinator) {
                finish(done);
                return;
            }
            // Comparing the joined text means a change in any line, in their order or in their
            // count retraces every line.
            const QString text = lines.join(QLatin1Char('\n'));
            if (m_lastLoggedAXAttributeDiagnostics != text) {
                for (const QString &line : lines) {
                    trace(QStringLiteral("[ax-attrs] ") + line);
                }
                m_lastLoggedAXAttributeDiagnostics = text;
            }
            // Regions are collected from every layout now and captured by value, so the second
            // answer does not depend on the layouts' owner.
            QList<MissionControlDebugOverlayInteractionRegion> regions;
            for (const OverlayDesktopLayout &layout : layouts) {
                regions.append(layout.debugInteractionRegions());
            }
            // This inner callback captures no `this`. It uses only the guards and the static
            // enrichDebugOverlayNodes.
            m_thumbnailFrameService.currentDebugSnapshot(
                [guard, coordinator, layouts, regions,
                 done](const std::shared_ptr<const MissionControlDebugOverlaySnapshot> &read) {
                    if (!guard || !coordinator) {
                        finish(done);
                        return;
                    }
                    std::optional<MissionControlDebugOverlaySnapshot> snapshot;
                    // Three outcomes: a read gives enriched nodes with the strip frames and
                    // regions; no read but some regions gives regions only; neither gives no
                    // snapshot.
                    if (read) {
                        snapshot = MissionControlDebugOverlaySnapshot{enrichDebugOverlayNodes(read->nodes, layouts),
                                                                      read->stripFrames, regions};
                    } else if (!regions.isEmpty()) {
                        snapshot = MissionControlDebugOverlaySnapshot{{}, {}, regions};
                    }
                    // Switched off while the service answered: nothing may be left behind.
                    if (!coordinator->isMissionControlDebugOverlayEnabled()) {
                        snapshot.reset();
                    }
                    // Written only when different, so an unchanged snapshot does not reach the
                    // coordinator again.
                    if (coordinator->missionControlDebugSnapshot() != snapshot) {
                        coordinator->setMissionControlDebugSnapshot(snapshot);
                    }
                    finish(done);
                });
        });
}

QList<MissionControlDebugOverlayNode>
AppRuntimeOverlayVisualCoordinator::enrichDebugOverlayNodes(const QList<MissionControlDebugOverlayNode> &nodes,
                                                            const QList<OverlayDesktopLayout> &layouts)
{
    // Two desktops framed alike: the first one presented names the node.
    QHash<QString, QString> identityByFrameKey;
    // Desktops without a thumbnail frame or a resolved identity add no entry, so nodes framing
    // them stay unmarked.
    for (const OverlayDesktopLayout &layout : layouts) {
        const std::optional<QRectF> &frame = layout.desktop.thumbnailFrame();
        const std::optional<DesktopIdentity> &identity = layout.desktop.identity().identity();
        const QString key = frame ? debugFrameKey(*frame) : QString();
        if (identity && !key.isEmpty() && !identityByFrameKey.contains(key)) {
            identityByFrameKey.insert(key, identity->rawValue());
        }
    }
    // Works on a copy; the caller's nodes are left untouched.
    QList<MissionControlDebugOverlayNode> enriched = nodes;
    for (MissionControlDebugOverlayNode &node : enriched) {
        // Both sides use the same rounded key. A node at (100.3, 50.2, 200.4, 120.0) matches a
        // thumbnail at (100, 50, 200, 120), since both give "100:50:200:120".
        const auto identity = identityByFrameKey.constFind(debugFrameKey(node.frame));
        if (identity != identityByFrameKey.cend()) {
            node.details.prepend(QStringLiteral("overlay-id: ") + *identity);
        }
    }
    return enriched;
}

QString AppRuntimeOverlayVisualCoordinator::debugFrameKey(const QRectF &frame)
{
    // Normalizing makes a rectangle with negative size match its flipped form. QRectF(10.4, 20.6,
    // -5, 3) becomes x 5.4, y 20.6, width 5, height 3, giving "5:21:5:3".
    const QRectF normalized = frame.normalized();
    const auto rounded = [](qreal value) { return QString::number(qint64(std::round(value))); };
    return rounded(normalized.x()) + QLatin1Char(':') + rounded(normalized.y()) + QLatin1Char(':') +
           rounded(normalized.width()) + QLatin1Char(':') + rounded(normalized.height());
}

void AppRuntimeOverlayVisualCoordinator::trace(const QString &line) const
{
    // An empty log turns tracing into a no-op.
    if (m_log) {
        m_log(line);
    }
}

} // namespace QuilletKit
