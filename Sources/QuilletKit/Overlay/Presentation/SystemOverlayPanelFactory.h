#pragma once

#include "QuilletKit/Overlay/Presentation/OverlayPanelFactory.h"

namespace QuilletKit {

class OverlayPanel;

// Makes real overlay windows. Label, colour-tray and drop-target panels stay on top on every desktop, out of
// window cycling, beside full-screen windows, and never become key unless the presenter allows it; the message
// panel differs only in that it does not stay put when desktops switch.
class SystemOverlayPanelFactory final : public OverlayPanelFactory
{
public:
    std::shared_ptr<OverlayPanelAPI> makeDesktopPanel(const QString &id, DebugLogger debugLogger) override;
    std::shared_ptr<OverlayPanelAPI> makeUnavailablePanel() override;

    static constexpr int desktopPanelCollectionBehavior = 337;
    static constexpr int unavailablePanelCollectionBehavior = 321;

    // Hands a window to shared ownership: when the last holder lets go it is hidden at once and deleted on a
    // later turn, since the release may happen inside one of its own widgets' signals.
    static std::shared_ptr<OverlayPanel> share(OverlayPanel *panel);
};

} // namespace QuilletKit
