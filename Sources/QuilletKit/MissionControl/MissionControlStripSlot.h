#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace QuilletKit {

// One desktop thumbnail of Mission Control's strip.
struct MissionControlStripSlot
{
    std::optional<QString> title{};
    // The desktop's identity key ("display:<display>:<hash>" or "unassigned:<hash>"); none without one.
    std::optional<QString> axHashText{};
    QRectF frame{};
    // The thumbnail lies wholly inside its strip.
    bool isFullyVisible = false;

    bool operator==(const MissionControlStripSlot &) const = default;
};

} // namespace QuilletKit
