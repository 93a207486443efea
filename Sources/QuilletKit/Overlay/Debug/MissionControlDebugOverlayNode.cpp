/*
 * Converts node classifications to their raw string names and back. `classificationFromRaw` tries
 * the four classifications in turn against `toRaw`, so every name round-trips. Any other string,
 * including a difference only in case, yields `nullopt`.
 */
#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayNode.h"

namespace QuilletKit {

QString toRaw(MissionControlDebugOverlayNode::Classification classification)
{
    using Classification = MissionControlDebugOverlayNode::Classification;
    switch (classification) {
    case Classification::stripCandidate:
        return QStringLiteral("stripCandidate");
    case Classification::desktopStrip:
        return QStringLiteral("desktopStrip");
    case Classification::applicationPreview:
        return QStringLiteral("applicationPreview");
    case Classification::other:
        return QStringLiteral("other");
    }
    // Only reachable with a value outside the enumeration.
    Q_UNREACHABLE();
    return {};
}

std::optional<MissionControlDebugOverlayNode::Classification>
MissionControlDebugOverlayNode::classificationFromRaw(const QString &raw)
{
    for (const Classification candidate : {Classification::stripCandidate, Classification::desktopStrip,
                                           Classification::applicationPreview, Classification::other}) {
        if (toRaw(candidate) == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace QuilletKit
