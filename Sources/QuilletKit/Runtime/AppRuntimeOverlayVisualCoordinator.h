#pragma once

#include "QuilletKit/MissionControl/MissionControlVisibility.h"
#include "QuilletKit/Overlay/Editing/OverlayEditSessionControlling.h"
#include "QuilletKit/Overlay/MissionControlDebugOverlayNode.h"
#include "QuilletKit/Overlay/OverlayDesktopLayout.h"
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace QuilletKit {

class AppRuntimeStripService;
class OverlayCoordinator;
class OverlayPresenting;

// Runs the visual passes: from what the overlay model publishes it builds the label layouts, hands them to the
// presenter and then tells the edit session which desktops and layouts are on screen, so that the pointer tap is
// never armed for layouts the panels do not show yet. Every hide and every session reset moves the presentation
// revision on; a pass that began before such an event presents nothing. It reads the model, never writes its
// desktops, and stores nothing. Main thread only.
class AppRuntimeOverlayVisualCoordinator : public QObject
{
    Q_OBJECT

public:
    using Log = std::function<void(const QString &line)>;
    using Completion = std::function<void()>;

    // `thumbnailFrameService` and `overlayPresenter` must outlive the coordinator.
    AppRuntimeOverlayVisualCoordinator(AppRuntimeStripService &thumbnailFrameService,
                                       OverlayPresenting &overlayPresenter,
                                       OverlayDesktopLayoutBuilder overlayLayoutBuilder,
                                       bool capturesMissionControlDrags, Log log, QObject *parent = nullptr);
    ~AppRuntimeOverlayVisualCoordinator() override;

    qint64 presentationRevision() const { return m_presentationRevision; }
    bool capturesMissionControlDrags() const { return m_capturesMissionControlDrags; }

    // The model's desktops as they stand, with layouts built for them and its active edit.
    OverlayEditSessionSnapshot currentOverlaySnapshot(const OverlayCoordinator &overlayCoordinator) const;

    // One full pass: layouts, presenter, then the edit session. `done` runs once, also when the pass was dropped.
    void syncOverlayUpdatePass(MissionControlVisibility missionControlVisibility,
                               OverlayCoordinator &overlayCoordinator,
                               std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController,
                               Completion done = {});
    // A pass with the caller's layouts that leaves the edit session alone: the edit session asks for it itself.
    void syncOverlayVisuals(const QList<OverlayDesktopLayout> &layouts,
                            MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
                            Completion done = {});
    // Keeps the current model on screen while disallowing pointer interception.
    void preserveStableOverlayDuringTransientTopologyMismatch(
        MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
        std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController, Completion done = {});
    void hideAll();
    void resetMissionControlSessionState();

    // Makes sure no debug snapshot outlives a pass while the debug overlay is off (always, in the program). While
    // it is on and Mission Control shows, traces the strip's attribute diagnostics when they changed and stores a
    // fresh snapshot: the strip's nodes, marked with the desktop whose thumbnail they frame, and the labels'
    // pointer regions.
    void refreshMissionControlDebugOverlay(const QList<OverlayDesktopLayout> &layouts,
                                           MissionControlVisibility missionControlVisibility,
                                           OverlayCoordinator &overlayCoordinator, Completion done);

    // A node whose frame is the thumbnail frame of a presented desktop gets "overlay-id: <identity>" as its first
    // detail line; the others, and the order, stay as they are.
    static QList<MissionControlDebugOverlayNode>
    enrichDebugOverlayNodes(const QList<MissionControlDebugOverlayNode> &nodes,
                            const QList<OverlayDesktopLayout> &layouts);
    // Minimum x, minimum y, width and height, each rounded half away from zero, joined by ":".
    static QString debugFrameKey(const QRectF &frame);

private:
    void trace(const QString &line) const;
    void runPass(MissionControlVisibility missionControlVisibility, OverlayCoordinator &overlayCoordinator,
                 std::shared_ptr<OverlayEditSessionControlling> overlayEditSessionController,
                 bool allowInterceptionFromModel, Completion done);

    AppRuntimeStripService &m_thumbnailFrameService;
    OverlayPresenting &m_overlayPresenter;
    OverlayDesktopLayoutBuilder m_overlayLayoutBuilder;
    Log m_log;
    bool m_capturesMissionControlDrags = false;
    // The attribute diagnostics last traced in this Mission Control session.
    std::optional<QString> m_lastLoggedAXAttributeDiagnostics;
    qint64 m_presentationRevision = 0;
};

} // namespace QuilletKit
