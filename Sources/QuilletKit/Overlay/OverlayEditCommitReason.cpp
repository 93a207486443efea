#include "QuilletKit/Overlay/OverlayEditCommitReason.h"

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
    Q_UNREACHABLE();
    return {};
}

std::optional<OverlayEditCommitReason> overlayEditCommitReasonFromRaw(const QString &raw)
{
    for (const OverlayEditCommitReason reason : {OverlayEditCommitReason::submit, OverlayEditCommitReason::focusLoss,
                                                 OverlayEditCommitReason::missionControlHidden}) {
        if (toRaw(reason) == raw) {
            return reason;
        }
    }
    return std::nullopt;
}

} // namespace QuilletKit
