#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace QuilletKit {

class OverlayPanelAPI;

// Makes the overlay's panels, configured for their role. A panel lives as long as someone holds it.
class OverlayPanelFactory
{
public:
    using DebugLogger = std::function<void(const QString &line)>;

    virtual ~OverlayPanelFactory() = default;

    // A label, colour-tray or drop-target panel; `id` names it in trace lines.
    virtual std::shared_ptr<OverlayPanelAPI> makeDesktopPanel(const QString &id, DebugLogger debugLogger) = 0;
    // The panel that carries the overlay's message when it cannot work.
    virtual std::shared_ptr<OverlayPanelAPI> makeUnavailablePanel() = 0;
};

} // namespace QuilletKit
