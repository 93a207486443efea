#pragma once

#include "QuilletKit/MissionControl/MissionControlVisibility.h"
#include "QuilletKit/Overlay/Editing/OverlayEditSessionControlling.h"

#include <functional>

namespace QuilletKit {

class AppRuntimeOverlayVisualCoordinator;
class OverlayCoordinator;

// What the edit session knows as its owner: each request goes to the visual coordinator or, through the
// functions the runtime gave it, to the runtime. Those functions hold the runtime weakly, so the owner never
// keeps it alive: once it is gone, the visibility reads hidden and drops and outcomes are ignored. No state of
// its own. Main thread.
class AppRuntimeOverlaySessionOwner final : public OverlayEditSessionOwning
{
public:
    using VisibilityReader = std::function<MissionControlVisibility()>;
    using DragDropHandler = std::function<void(const DesktopIdentity &identity, const QPointF &dropLocation)>;
    using OutcomeHandler = std::function<void(const OverlayEditSessionOutcome &outcome, std::function<void()> done)>;
    using DebugLogger = std::function<void(const QString &line)>;

    // Both coordinators must outlive the owner.
    AppRuntimeOverlaySessionOwner(OverlayCoordinator &overlayCoordinator,
                                  AppRuntimeOverlayVisualCoordinator &overlayVisualCoordinator,
                                  VisibilityReader missionControlVisibility, DragDropHandler desktopDragDropHandler,
                                  OutcomeHandler outcomeHandler, DebugLogger debugLogger);

    void syncOverlayVisuals(const QList<OverlayDesktopLayout> &layouts, std::function<void()> done) override;
    OverlayEditSessionSnapshot currentOverlaySnapshot() override;
    void commitVisibleSessionReorder(const DesktopIdentity &draggedIdentity, const QPointF &dropLocation) override;
    void handleEditSessionOutcome(const OverlayEditSessionOutcome &outcome, std::function<void()> done) override;
    void logOverlayEditSession(const QString &line) override;

    MissionControlVisibility missionControlVisibility() const { return m_missionControlVisibility(); }

private:
    OverlayCoordinator &m_overlayCoordinator;
    AppRuntimeOverlayVisualCoordinator &m_overlayVisualCoordinator;
    VisibilityReader m_missionControlVisibility;
    DragDropHandler m_desktopDragDropHandler;
    OutcomeHandler m_outcomeHandler;
    DebugLogger m_debugLogger;
};

} // namespace QuilletKit
