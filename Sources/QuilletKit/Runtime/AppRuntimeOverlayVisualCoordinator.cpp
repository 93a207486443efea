#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"

#include "QuilletKit/MissionControl/MissionControlStripServices.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"

#include <QPointer>

namespace QuilletKit {

namespace {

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
    const QList<OverlayDesktop> desktops = overlayCoordinator.desktops();
    return {desktops, m_overlayLayoutBuilder.build(desktops, overlayCoordinator.activeEditIdentity())};
}

void AppRuntimeOverlayVisualCoordinator::syncOverlayUpdatePass(
    MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
    std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, Completion done)
{
    runPass(missionControlVisibility, overlayCoordinator, std::move(overlayEditSessionController), true,
            std::move(done));
}

void AppRuntimeOverlayVisualCoordinator::preserveStableOverlayDuringTransientTopologyMismatch(
    MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
    std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, Completion done)
{
    runPass(missionControlVisibility, overlayCoordinator, std::move(overlayEditSessionController), false,
            std::move(done));
}

void AppRuntimeOverlayVisualCoordinator::runPass(
    MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
    std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, bool allowInterceptionFromModel,
    Completion done)
{
    const qint64 revision = m_presentationRevision;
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
            if (m_presentationRevision == revision && coordinator && editSession) {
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
    ++m_presentationRevision;
    m_overlayPresenter.hideAll();
}

void AppRuntimeOverlayVisualCoordinator::resetMissionControlSessionState()
{
    ++m_presentationRevision;
}

void AppRuntimeOverlayVisualCoordinator::refreshMissionControlDebugOverlay(
    const QList<OverlayDesktopLayout> &layouts, MissionControlVisibility missionControlVisibility,
    OverlayCoordinator &overlayCoordinator, Completion done)
{
    Q_UNUSED(layouts);
    Q_UNUSED(missionControlVisibility);
    // The overlay model keeps the debug overlay switched off in the product, so nothing is read for it here:
    // the step only makes sure that no snapshot from an earlier session is left behind.
    if (overlayCoordinator.missionControlDebugSnapshot()) {
        overlayCoordinator.setMissionControlDebugSnapshot(std::nullopt);
    }
    finish(done);
}

} // namespace QuilletKit
