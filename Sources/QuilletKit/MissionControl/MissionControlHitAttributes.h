#pragma once

#include "QuilletKit/MissionControl/MissionControlPointerHit.h"

#include <QRectF>
#include <QString>

#include <optional>

namespace QuilletKit {

// The answer of one pointer hit test in Mission Control: the element the hit resolves to, how the answer was
// reached, and whether the element under the point carries a window that a drag would pick up. The frame stays in
// accessibility coordinates (origin top-left of the first display, y down).
struct MissionControlHitAttributes
{
    std::optional<QString> identifier;
    std::optional<QString> role;
    std::optional<QRectF> frame;
    QString diagnostic;
    bool nativeWindowPickup = false;

    // Space content when the identifier names a Space's item (".space." wins), the background for "mc.display",
    // anything else otherwise.
    MissionControlPointerHit kind() const;
    // "identifier=<identifier> role=<role> <diagnostic>", absent values written "nil".
    QString logToken() const;

    // Frames compare exactly.
    friend bool operator==(const MissionControlHitAttributes &a, const MissionControlHitAttributes &b);
};

} // namespace QuilletKit
