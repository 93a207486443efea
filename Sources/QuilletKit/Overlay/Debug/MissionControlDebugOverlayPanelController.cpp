/*
 * Keeps one debug overlay panel per screen. `present` ignores the snapshot it is given. `hide`
 * orders every panel out and empties the map, so calling it again does nothing.
 */
#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayPanelController.h"

#include "QuilletKit/Overlay/MissionControlDebugOverlaySnapshot.h"
#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"

namespace QuilletKit {

MissionControlDebugOverlayPanelController::MissionControlDebugOverlayPanelController() = default;

MissionControlDebugOverlayPanelController::~MissionControlDebugOverlayPanelController() = default;

void MissionControlDebugOverlayPanelController::present(const MissionControlDebugOverlaySnapshot &) {}

void MissionControlDebugOverlayPanelController::hide()
{
    // `std::as_const` keeps the loop from detaching the shared hash.
    for (const std::shared_ptr<OverlayPanel> &panel : std::as_const(m_panelsByScreenID)) {
        panel->orderOut();
    }
    m_panelsByScreenID.clear();
}

} // namespace QuilletKit
