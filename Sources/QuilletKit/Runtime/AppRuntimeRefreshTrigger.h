#pragma once

#include "QuilletKit/Platform/RawValue.h"

#include <QString>

namespace QuilletKit {

// Why a refresh runs. Only the opening of Mission Control records open-latency marks; "mc-hidden" exists for
// the trace vocabulary and is never sent.
enum class AppRuntimeRefreshTrigger {
    api,
    refreshOverlay,
    manual,
    monitorFile,
    monitorActiveSpace,
    missionControlOpened,
    missionControlHidden,
    missionControlVisiblePoll,
};

// "api", "refresh-overlay", "manual", "monitor-file", "monitor-active-space", "mc-opened", "mc-hidden",
// "mc-visible-poll".
QString toRaw(AppRuntimeRefreshTrigger trigger);
template<>
std::optional<AppRuntimeRefreshTrigger> fromRaw(const QString &raw);

} // namespace QuilletKit
