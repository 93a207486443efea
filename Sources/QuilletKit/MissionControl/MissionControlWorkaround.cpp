/*
 * Maps each Mission Control workaround to its raw text and back, and builds the user-defaults key
 * for its switch from that raw text.
 */
#include "QuilletKit/MissionControl/MissionControlWorkaround.h"

namespace QuilletKit {

QString toRaw(MissionControlWorkaround workaround)
{
    switch (workaround) {
    case MissionControlWorkaround::nativeDesktopDrop:
        return QStringLiteral("nativeDesktopDrop");
    case MissionControlWorkaround::emptyDesktopClick:
        return QStringLiteral("emptyDesktopClick");
    case MissionControlWorkaround::dockAppOpening:
        return QStringLiteral("dockAppOpening");
    }
    // Every enumerator returns above, so only a value cast in from outside the three cases gets
    // here.
    Q_UNREACHABLE();
}

template<>
std::optional<MissionControlWorkaround> fromRaw(const QString &raw)
{
    return candidateWithRaw(raw, allMissionControlWorkarounds);
}

QString preferenceKey(MissionControlWorkaround workaround)
{
    // For example, emptyDesktopClick gives the key missionControl.v27.emptyDesktopClick.
    return QStringLiteral("missionControl.v27.") + toRaw(workaround);
}

} // namespace QuilletKit
