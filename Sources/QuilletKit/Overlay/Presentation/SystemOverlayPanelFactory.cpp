#include "QuilletKit/Overlay/Presentation/SystemOverlayPanelFactory.h"

#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"
#include "QuilletKit/Platform/WindowServerAPI.h"
#include "QuilletKit/Overlay/Presentation/WindowSystemTranslucency.h"

namespace QuilletKit {

static_assert(SystemOverlayPanelFactory::desktopPanelCollectionBehavior ==
              (WindowServerAPI::canJoinAllSpaces | WindowServerAPI::stationary | WindowServerAPI::ignoresCycle |
               WindowServerAPI::fullScreenAuxiliary));
static_assert(SystemOverlayPanelFactory::unavailablePanelCollectionBehavior ==
              (WindowServerAPI::canJoinAllSpaces | WindowServerAPI::ignoresCycle |
               WindowServerAPI::fullScreenAuxiliary));

SystemOverlayPanelFactory::SystemOverlayPanelFactory(std::shared_ptr<WindowServerAPI> windowServer)
    : m_windowServer(std::move(windowServer))
{
    Q_ASSERT(m_windowServer);
}

std::shared_ptr<OverlayPanelAPI> SystemOverlayPanelFactory::makeDesktopPanel(const QString &id, DebugLogger debugLogger)
{
    auto *panel = new OverlayPanel;
    panel->setDebugID(id);
    panel->setDebugLogger(std::move(debugLogger));
    return registered(panel, desktopPanelCollectionBehavior);
}

std::shared_ptr<OverlayPanelAPI> SystemOverlayPanelFactory::makeUnavailablePanel()
{
    return registered(new OverlayPanel, unavailablePanelCollectionBehavior);
}

std::shared_ptr<OverlayPanel> SystemOverlayPanelFactory::registered(OverlayPanel *panel, quint64 collectionBehavior)
{
    m_windowServer->setLevel(panel, WindowServerAPI::popUpMenuWindowLevel);
    m_windowServer->setCollectionBehavior(panel, collectionBehavior);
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
