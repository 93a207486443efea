#pragma once

#include "QuilletKit/Overlay/Presentation/OverlayPanelFactory.h"
#include "QuilletKit/Overlay/Presentation/StubbedOverlayPanel.h"

#include <QList>

#include <memory>

namespace QuilletKit {

// Makes in-memory panels and remembers them (without keeping them alive), so that a test can find a panel by
// the id it was made for and see whether the presenter still holds it. The message panel's id is
// "unavailable".
class StubbedOverlayPanelFactory final : public OverlayPanelFactory
{
public:
    StubbedOverlayPanelFactory();
    ~StubbedOverlayPanelFactory() override;

    std::shared_ptr<OverlayPanelAPI> makeDesktopPanel(const QString &id, DebugLogger debugLogger) override;
    std::shared_ptr<OverlayPanelAPI> makeUnavailablePanel() override;

    // Records what is done to every panel from now on, including panels made earlier.
    std::shared_ptr<StubbedOverlayPanel::EventTracker> track_panelEvents();
    // The latest panel made for that id while something still holds it.
    std::shared_ptr<StubbedOverlayPanel> panel(const QString &id) const;
    int madeCount() const { return int(m_made.size()); }
    int madeCount(const QString &id) const;

private:
    std::shared_ptr<OverlayPanelAPI> make(const QString &id);

    // Handed to every panel at birth; it records once a tracker was asked for.
    std::shared_ptr<StubbedOverlayPanel::EventTracker> m_tracker;
    QList<std::pair<QString, std::weak_ptr<StubbedOverlayPanel>>> m_made;
};

} // namespace QuilletKit
