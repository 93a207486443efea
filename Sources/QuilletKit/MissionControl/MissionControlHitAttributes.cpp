/*
 * Sorts a hit answer into a pointer-hit kind by its identifier, writes it as one log token, and
 * compares two answers field by field.
 */
#include "QuilletKit/MissionControl/MissionControlHitAttributes.h"

#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

MissionControlPointerHit MissionControlHitAttributes::kind() const
{
    // An absent identifier is always other, never background.
    if (!identifier) {
        return MissionControlPointerHit::other;
    }
    if (identifier->contains(QLatin1String(".space."))) {
        return MissionControlPointerHit::applicationWindow;
    }
    if (*identifier == QLatin1String("mc.display")) {
        return MissionControlPointerHit::background;
    }
    return MissionControlPointerHit::other;
}

QString MissionControlHitAttributes::logToken() const
{
    const QString nil = QStringLiteral("nil");
    return QStringLiteral("identifier=") + identifier.value_or(nil) + QStringLiteral(" role=") + role.value_or(nil) +
           QLatin1Char(' ') + diagnostic;
}

bool operator==(const MissionControlHitAttributes &a, const MissionControlHitAttributes &b)
{
    // exactlyEqual replaces QRectF's fuzzy equality. The diagnostic takes part in equality, so two
    // answers for the same element that were reached by different steps are unequal.
    return a.identifier == b.identifier && a.role == b.role && exactlyEqual(a.frame, b.frame) &&
           a.diagnostic == b.diagnostic && a.nativeWindowPickup == b.nativeWindowPickup;
}

} // namespace QuilletKit
