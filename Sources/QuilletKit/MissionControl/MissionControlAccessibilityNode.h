#pragma once

#include "QuilletKit/Platform/ValueHashing.h"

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

    // Frames compare exactly: QRectF's own equality is fuzzy.
    friend bool operator==(const MissionControlAccessibilityNode &a, const MissionControlAccessibilityNode &b)
    {
        return a.role == b.role && a.title == b.title && a.identifier == b.identifier && a.isSelected == b.isSelected &&
               exactlyEqual(a.frame, b.frame) && a.children == b.children && a.displayIdentifier == b.displayIdentifier;
    }
};

} // namespace QuilletKit
