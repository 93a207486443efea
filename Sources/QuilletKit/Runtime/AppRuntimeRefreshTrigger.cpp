/*
 * Turns each refresh trigger into the short text used in trace lines, and turns that text back
 * into a trigger. The reverse lookup tries every trigger through toRaw, so the two directions use
 * the same strings, and any text no trigger produces gives nothing.
 */
#include "QuilletKit/Runtime/AppRuntimeRefreshTrigger.h"

namespace QuilletKit {

QString toRaw(AppRuntimeRefreshTrigger trigger)
{
    switch (trigger) {
    case AppRuntimeRefreshTrigger::api:
        return QStringLiteral("api");
    case AppRuntimeRefreshTrigger::refreshOverlay:
        return QStringLiteral("refresh-overlay");
    case AppRuntimeRefreshTrigger::manual:
        return QStringLiteral("manual");
    case AppRuntimeRefreshTrigger::monitorFile:
        return QStringLiteral("monitor-file");
    case AppRuntimeRefreshTrigger::monitorActiveSpace:
        return QStringLiteral("monitor-active-space");
    case AppRuntimeRefreshTrigger::missionControlOpened:
        return QStringLiteral("mc-opened");
    case AppRuntimeRefreshTrigger::missionControlHidden:
        return QStringLiteral("mc-hidden");
    case AppRuntimeRefreshTrigger::missionControlVisiblePoll:
        return QStringLiteral("mc-visible-poll");
    }
    // The switch has a case for every enumerator, so control only reaches here with a value
    // outside the enumeration.
    Q_UNREACHABLE();
}

template<>
std::optional<AppRuntimeRefreshTrigger> fromRaw(const QString &raw)
{
    // This list must name every enumerator: a trigger left out would still print but would never
    // parse back. For example, "mc-opened" matches missionControlOpened on the sixth try.
    for (AppRuntimeRefreshTrigger trigger :
         {AppRuntimeRefreshTrigger::api, AppRuntimeRefreshTrigger::refreshOverlay, AppRuntimeRefreshTrigger::manual,
          AppRuntimeRefreshTrigger::monitorFile, AppRuntimeRefreshTrigger::monitorActiveSpace,
          AppRuntimeRefreshTrigger::missionControlOpened, AppRuntimeRefreshTrigger::missionControlHidden,
          AppRuntimeRefreshTrigger::missionControlVisiblePoll}) {
        if (toRaw(trigger) == raw) {
            return trigger;
        }
    }
    return std::nullopt;
}

} // namespace QuilletKit
