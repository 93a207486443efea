/*
 * Gives each activation source its case name for trace lines; a value outside the two cases
 * reaches Q_UNREACHABLE.
 */
#include "QuilletKit/Overlay/OverlayEditingActivationSource.h"

namespace QuilletKit {

QString traceName(OverlayEditingActivationSource source)
{
    switch (source) {
    case OverlayEditingActivationSource::pointerCapture:
        return QStringLiteral("pointerCapture");
    case OverlayEditingActivationSource::overlayButton:
        return QStringLiteral("overlayButton");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace QuilletKit
