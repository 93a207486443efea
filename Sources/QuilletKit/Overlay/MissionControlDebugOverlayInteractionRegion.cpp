/*
 * Turns each interaction-region kind into its raw string and back, and compares regions field by
 * field. The raw strings are the enumerator names spelled out.
 */
#include "QuilletKit/Overlay/MissionControlDebugOverlayInteractionRegion.h"

#include "QuilletKit/Platform/RawValue.h"
#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

bool operator==(const MissionControlDebugOverlayInteractionRegion &a,
                const MissionControlDebugOverlayInteractionRegion &b)
{
    // The id, label and kind compare as plain values, and the frame through exactlyEqual.
    return a.id == b.id && exactlyEqual(a.frame, b.frame) && a.label == b.label && a.kind == b.kind;
}

QString toRaw(MissionControlDebugOverlayInteractionRegion::Kind kind)
{
    using Kind = MissionControlDebugOverlayInteractionRegion::Kind;
    switch (kind) {
    case Kind::renameCapture:
        return QStringLiteral("renameCapture");
    case Kind::renameText:
        return QStringLiteral("renameText");
    case Kind::colorChoice:
        return QStringLiteral("colorChoice");
    case Kind::commitEdit:
        return QStringLiteral("commitEdit");
    }
    // Only reached for a value outside the enumeration. The return after it satisfies compilers
    // that want a value on every path.
    Q_UNREACHABLE();
    return {};
}

std::optional<MissionControlDebugOverlayInteractionRegion::Kind>
MissionControlDebugOverlayInteractionRegion::kindFromRaw(const QString &raw)
{
    // Parses only among the kinds listed here. A kind added to the enumeration must be added here
    // and to the switch in toRaw.
    return candidateWithRaw(raw, {Kind::renameCapture, Kind::renameText, Kind::colorChoice, Kind::commitEdit});
}

} // namespace QuilletKit
