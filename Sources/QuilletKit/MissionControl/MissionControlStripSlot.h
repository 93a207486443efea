#pragma once

#include "QuilletKit/Platform/ValueHashing.h"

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

    // Frames compare exactly: QRectF's own equality is fuzzy.
    friend bool operator==(const MissionControlStripSlot &a, const MissionControlStripSlot &b)
    {
        return a.title == b.title && a.axHashText == b.axHashText && exactlyEqual(a.frame, b.frame) &&
               a.isFullyVisible == b.isFullyVisible;
    }
};

} // namespace QuilletKit
