#pragma once

#include "QuilletKit/Overlay/Presentation/OverlayPanelFactory.h"

namespace QuilletKit {

class OverlayPanel;
class WindowServerAPI;

// Makes real overlay windows and registers each with the window server as it is made: at the level of pop-up
// menus, above Mission Control, so that a click anywhere on a panel reaches the panel; label, colour-tray and
// drop-target panels on every desktop, out of window cycling, beside full-screen windows; the message panel the
// same except that it does not stay put when desktops switch. No panel becomes key unless the presenter allows it.
class SystemOverlayPanelFactory final : public OverlayPanelFactory
{
public:
    explicit SystemOverlayPanelFactory(std::shared_ptr<WindowServerAPI> windowServer);

    std::shared_ptr<OverlayPanelAPI> makeDesktopPanel(const QString &id, DebugLogger debugLogger) override;
    std::shared_ptr<OverlayPanelAPI> makeUnavailablePanel() override;

    static constexpr quint64 desktopPanelCollectionBehavior = 337;
    static constexpr quint64 unavailablePanelCollectionBehavior = 321;

    // Hands a window to shared ownership: when the last holder lets go it is hidden at once and deleted on a
    // later turn, since the release may happen inside one of its own widgets' signals.
    static std::shared_ptr<OverlayPanel> share(OverlayPanel *panel);

private:
    std::shared_ptr<OverlayPanel> registered(OverlayPanel *panel, quint64 collectionBehavior);

    std::shared_ptr<WindowServerAPI> m_windowServer;
};

} // namespace QuilletKit
