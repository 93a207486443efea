#pragma once

#include "QuilletKit/Overlay/Presentation/OverlayPanelFactory.h"

namespace QuilletKit {

class OverlayPanel;
class WindowServerAPI;

// Makes real overlay windows and registers each with the window server as it is made: at the level of pop-up
// menus, above Mission Control, so that a click anywhere on a panel reaches the panel; label, colour-tray and
// drop-target panels on every desktop, out of window cycling, beside full-screen windows; the message panel the
// same except that it does not stay put when desktops switch. No panel becomes key unless the presenter allows it.
//
// Making a native window costs the display server a round of work, and every opening of Mission Control asks for a
// panel per label: a released label panel is therefore hidden and kept, and the next label panel is that window
// again, reset to the state of a new one (no content, no name, not key-capable, taking the pointer, no frame) and
// registered with the window server as a new one is. At most as many windows are kept as label panels were ever
// out at once; a kept window whose visual no longer suits the window system is deleted rather than reused.
class SystemOverlayPanelFactory final : public OverlayPanelFactory
{
public:
    explicit SystemOverlayPanelFactory(std::shared_ptr<WindowServerAPI> windowServer);
    ~SystemOverlayPanelFactory() override;

    std::shared_ptr<OverlayPanelAPI> makeDesktopPanel(const QString &id, DebugLogger debugLogger) override;
    std::shared_ptr<OverlayPanelAPI> makeUnavailablePanel() override;

    static constexpr quint64 desktopPanelCollectionBehavior = 337;
    static constexpr quint64 unavailablePanelCollectionBehavior = 321;

    // Hands a window to shared ownership: when the last holder lets go it is hidden at once and deleted on a
    // later turn, since the release may happen inside one of its own widgets' signals.
    static std::shared_ptr<OverlayPanel> share(OverlayPanel *panel);

    // Released label panels kept for reuse.
    qsizetype keptWindowCount() const;

private:
    struct Pool;

    std::shared_ptr<OverlayPanel> registered(OverlayPanel *panel, quint64 collectionBehavior);
    void registerWithWindowServer(OverlayPanel *panel, quint64 collectionBehavior);

    std::shared_ptr<WindowServerAPI> m_windowServer;
    // Shared with the release of every label panel, which may come after the factory has gone.
    std::shared_ptr<Pool> m_pool;
};

} // namespace QuilletKit
