#pragma once

#include "QuilletKit/Overlay/Presentation/DebugOverlayPanelAPI.h"

#include <QHash>
#include <QString>

#include <memory>

namespace QuilletKit {

class OverlayPanel;

// The debug overlay's panels, one per screen. The shipped product has no debug features, so presenting a
// snapshot does nothing and hiding finds nothing to hide; the presenter hides it on every pass all the same.
class MissionControlDebugOverlayPanelController final : public DebugOverlayPanelAPI
{
public:
    MissionControlDebugOverlayPanelController();
    ~MissionControlDebugOverlayPanelController() override;

    void present(const MissionControlDebugOverlaySnapshot &snapshot) override;
    // Orders every panel out and lets them go.
    void hide() override;

    const QHash<QString, std::shared_ptr<OverlayPanel>> &panelsByScreenID() const { return m_panelsByScreenID; }

private:
    QHash<QString, std::shared_ptr<OverlayPanel>> m_panelsByScreenID;
};

} // namespace QuilletKit
