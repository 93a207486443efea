#pragma once

#include "QuilletKit/Overlay/Editing/MissionControlRepairAPI.h"

namespace PlatformHost {
class SimulatedDesktop;
} // namespace PlatformHost

namespace QuilletKit {

// Over the desktop's accessibility and event services.
class SystemMissionControlRepairAPI final : public MissionControlRepairAPI
{
public:
    explicit SystemMissionControlRepairAPI(PlatformHost::SimulatedDesktop &desktop);

    std::optional<MissionControlRepairTarget> captureTarget(const MissionControlClickRepair &repair) override;
    std::optional<QPointF> postDesktopClick(const QPointF &point) override;
    void restorePointer(const QPointF &point) override;
    bool activate(const MissionControlRepairTarget &target) override;

private:
    PlatformHost::SimulatedDesktop &m_desktop;
};

} // namespace QuilletKit
