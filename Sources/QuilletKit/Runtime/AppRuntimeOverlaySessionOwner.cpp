/*
 * Forwards each edit-session request either to the visual coordinator or to one of the function
 * objects given at construction. Mission Control visibility is read again through its reader on
 * every call, never cached.
 */
#include "QuilletKit/Runtime/AppRuntimeOverlaySessionOwner.h"

#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"

namespace QuilletKit {

AppRuntimeOverlaySessionOwner::AppRuntimeOverlaySessionOwner(
    OverlayCoordinator &overlayCoordinator, AppRuntimeOverlayVisualCoordinator &overlayVisualCoordinator,
    VisibilityReader missionControlVisibility, DragDropHandler desktopDragDropHandler, OutcomeHandler outcomeHandler,
    DebugLogger debugLogger)
    : m_overlayCoordinator(overlayCoordinator)
    , m_overlayVisualCoordinator(overlayVisualCoordinator)
    , m_missionControlVisibility(std::move(missionControlVisibility))
    , m_desktopDragDropHandler(std::move(desktopDragDropHandler))
    , m_outcomeHandler(std::move(outcomeHandler))
    , m_debugLogger(std::move(debugLogger))
{}

void AppRuntimeOverlaySessionOwner::syncOverlayVisuals(const QList<OverlayDesktopLayout> &layouts,
                                                       std::function<void()> done)
{
    // Visibility is read at call time, so a change since the last sync is seen by this pass.
    m_overlayVisualCoordinator.syncOverlayVisuals(layouts, m_missionControlVisibility(), m_overlayCoordinator,
                                                  std::move(done));
}

OverlayEditSessionSnapshot AppRuntimeOverlaySessionOwner::currentOverlaySnapshot()
{
    return m_overlayVisualCoordinator.currentOverlaySnapshot(m_overlayCoordinator);
}

void AppRuntimeOverlaySessionOwner::commitVisibleSessionReorder(const DesktopIdentity &draggedIdentity,
                                                                const QPointF &dropLocation)
{
    // The handler has no emptiness check here, so it must be set: calling an empty std::function
    // throws std::bad_function_call.
    m_desktopDragDropHandler(draggedIdentity, dropLocation);
}

void AppRuntimeOverlaySessionOwner::handleEditSessionOutcome(const OverlayEditSessionOutcome &outcome,
                                                             std::function<void()> done)
{
    m_outcomeHandler(outcome, std::move(done));
}

void AppRuntimeOverlaySessionOwner::logOverlayEditSession(const QString &line)
{
    // Logging is optional, and an empty logger turns these lines into no-ops.
    if (m_debugLogger) {
        m_debugLogger(line);
    }
}

} // namespace QuilletKit
