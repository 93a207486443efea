#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"
#include "QuilletKit/Overlay/MissionControlClickRepair.h"

#include <QList>
#include <QPointF>

#include <optional>

namespace QuilletKit {

// A Dock item to press when the interaction session ends.
struct MissionControlRepairTarget
{
    AccessibilityElementHandle element;
    MissionControlClickRepair::Activation activation = MissionControlClickRepair::Activation::none;
};

// The actions that redo a click Mission Control would mishandle. Raw coordinates (origin top-left of the main
// display, y down).
class MissionControlRepairAPI
{
public:
    virtual ~MissionControlRepairAPI() = default;

    // For a Dock-item repair, the Dock's element under the user's click; none otherwise, without a running Dock or
    // when there is no element there.
    virtual std::optional<MissionControlRepairTarget> captureTarget(const MissionControlClickRepair &repair) = 0;
    // Posts a left mouse-down and mouse-up at the point where the hardware's events enter, unmarked, so that the
    // pointer tap sees them like the user's own; answers the point, or none when nothing could be posted.
    virtual std::optional<QPointF> postDesktopClick(const QPointF &point) = 0;
    virtual void restorePointer(const QPointF &point) = 0;
    // Presses the target's element; false without one.
    virtual bool activate(const MissionControlRepairTarget &target) = 0;
};

// In memory: a Dock-item repair finds a target without element while `targetAvailable`; clicks are posted while
// `clickAccepted`; pressing answers `activationAccepted`. Pointer restores are ignored.
class StubbedMissionControlRepairAPI final : public MissionControlRepairAPI
{
public:
    StubbedMissionControlRepairAPI(bool targetAvailable, bool clickAccepted, bool activationAccepted)
        : targetAvailable(targetAvailable)
        , clickAccepted(clickAccepted)
        , activationAccepted(activationAccepted)
    {}

    std::optional<MissionControlRepairTarget> captureTarget(const MissionControlClickRepair &repair) override
    {
        if (repair.activation != MissionControlClickRepair::Activation::dockItem || !targetAvailable) {
            return std::nullopt;
        }
        return MissionControlRepairTarget{{}, MissionControlClickRepair::Activation::dockItem};
    }
    std::optional<QPointF> postDesktopClick(const QPointF &point) override
    {
        return clickAccepted ? std::optional<QPointF>(point) : std::nullopt;
    }
    void restorePointer(const QPointF &) override {}
    bool activate(const MissionControlRepairTarget &) override
    {
        ++activations;
        return activationAccepted;
    }

    bool targetAvailable;
    bool clickAccepted;
    bool activationAccepted;
    int activations = 0;
};

} // namespace QuilletKit
