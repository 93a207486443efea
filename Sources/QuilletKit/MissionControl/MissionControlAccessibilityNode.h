#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace QuilletKit {

// One node of Mission Control's accessibility tree in plain form: what the strip inspection and the visibility
// probe look at. Frames are in the design's screen coordinates (origin bottom-left of the first screen, y up);
// the snapshot reader has already flipped them.
struct MissionControlAccessibilityNode
{
    std::optional<QString> role{};
    std::optional<QString> title{};
    // "mc", "mc.display", "mc.spaces", "mc.spaces.list", ...
    std::optional<QString> identifier{};
    std::optional<bool> isSelected{};
    // None when position or size was unreadable or unusable.
    std::optional<QRectF> frame{};
    // In the element's child order.
    QList<MissionControlAccessibilityNode> children{};
    // The display UUID text of the display the node belongs to; none when no display was determined.
    std::optional<QString> displayIdentifier{};

    bool operator==(const MissionControlAccessibilityNode &) const = default;
};

} // namespace QuilletKit
