#include "QuilletKit/Overlay/Presentation/SystemOverlayPanelFactory.h"

#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"
#include "QuilletKit/Overlay/Presentation/WindowSystemTranslucency.h"

namespace QuilletKit {

static_assert(SystemOverlayPanelFactory::desktopPanelCollectionBehavior ==
              (OverlayPanel::canJoinAllSpaces | OverlayPanel::stationary | OverlayPanel::ignoresCycle |
               OverlayPanel::fullScreenAuxiliary));
static_assert(SystemOverlayPanelFactory::unavailablePanelCollectionBehavior ==
              (OverlayPanel::canJoinAllSpaces | OverlayPanel::ignoresCycle | OverlayPanel::fullScreenAuxiliary));

std::shared_ptr<OverlayPanelAPI> SystemOverlayPanelFactory::makeDesktopPanel(const QString &id, DebugLogger debugLogger)
{
    auto *panel = new OverlayPanel;
    panel->setDebugID(id);
    panel->setDebugLogger(std::move(debugLogger));
    panel->setWindowLevel(OverlayPanel::popUpMenuWindowLevel);
    panel->setCollectionBehavior(desktopPanelCollectionBehavior);
    return share(panel);
}

std::shared_ptr<OverlayPanelAPI> SystemOverlayPanelFactory::makeUnavailablePanel()
{
    auto *panel = new OverlayPanel;
    panel->setWindowLevel(OverlayPanel::popUpMenuWindowLevel);
    panel->setCollectionBehavior(unavailablePanelCollectionBehavior);
    return share(panel);
}

std::shared_ptr<OverlayPanel> SystemOverlayPanelFactory::share(OverlayPanel *panel)
{
    // Asked per panel: a compositor can start or stop while the program runs.
    panel->setShapedByMask(!WindowSystemTranslucency::isAvailable());
    return std::shared_ptr<OverlayPanel>(panel, [](OverlayPanel *released) {
        released->hide();
        released->deleteLater();
    });
}

} // namespace QuilletKit
