/*
 * Converts commit reasons to their raw names and back. Parsing hands all three cases to
 * candidateWithRaw, which picks the case whose raw name equals the string.
 */
#include "QuilletKit/Overlay/OverlayEditCommitReason.h"

#include "QuilletKit/Platform/RawValue.h"

namespace QuilletKit {

QString toRaw(OverlayEditCommitReason reason)
{
    switch (reason) {
    case OverlayEditCommitReason::submit:
        return QStringLiteral("submit");
    case OverlayEditCommitReason::focusLoss:
        return QStringLiteral("focusLoss");
    case OverlayEditCommitReason::missionControlHidden:
        return QStringLiteral("missionControlHidden");
    }
    // Every case returns above, so only a value outside the enum reaches this point.
    Q_UNREACHABLE();
    return {};
}

std::optional<OverlayEditCommitReason> overlayEditCommitReasonFromRaw(const QString &raw)
{
    return candidateWithRaw(raw, {OverlayEditCommitReason::submit, OverlayEditCommitReason::focusLoss,
                                  OverlayEditCommitReason::missionControlHidden});
}

} // namespace QuilletKit
