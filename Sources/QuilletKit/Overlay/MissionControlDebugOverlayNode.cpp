/*
 * Turns each node classification into its raw string and back, and compares debug-overlay nodes.
 * Two nodes are equal only when every field matches, including the optional role, title,
 * identifier and selection state and the list of detail lines.
 */
#include "QuilletKit/Overlay/MissionControlDebugOverlayNode.h"

#include "QuilletKit/Platform/RawValue.h"
#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

bool operator==(const MissionControlDebugOverlayNode &a, const MissionControlDebugOverlayNode &b)
{
    // An absent optional field equals only another absent one, so a node whose title is unset
    // differs from one whose title is an empty string.
    return a.id == b.id && a.role == b.role && a.title == b.title && a.identifier == b.identifier &&
           a.isSelected == b.isSelected && exactlyEqual(a.frame, b.frame) && a.classification == b.classification &&
           a.details == b.details;
}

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
    // Only reached for a value outside the enumeration. The return after it satisfies compilers
    // that want a value on every path.
    Q_UNREACHABLE();
    return {};
}

std::optional<MissionControlDebugOverlayNode::Classification>
MissionControlDebugOverlayNode::classificationFromRaw(const QString &raw)
{
    // Parses only among the classifications listed here. A classification added to the enumeration
    // must be added here and to the switch in toRaw.
    return candidateWithRaw(raw, {Classification::stripCandidate, Classification::desktopStrip,
                                  Classification::applicationPreview, Classification::other});
}

} // namespace QuilletKit
