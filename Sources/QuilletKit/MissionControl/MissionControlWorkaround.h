#pragma once

#include "QuilletKit/Platform/RawValue.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace QuilletKit {

// The switchable repairs of Mission Control behaviour offered on operating-system version 27. Each switch is
// stored in the user defaults under its preference key; the repairs themselves belong to the pointer interception.
enum class MissionControlWorkaround {
    nativeDesktopDrop,
    emptyDesktopClick,
    dockAppOpening,
};

inline constexpr std::array<MissionControlWorkaround, 3> allMissionControlWorkarounds{
    MissionControlWorkaround::nativeDesktopDrop,
    MissionControlWorkaround::emptyDesktopClick,
    MissionControlWorkaround::dockAppOpening,
};

// The raw value is the case's name, matched exactly.
QString toRaw(MissionControlWorkaround workaround);
template<>
std::optional<MissionControlWorkaround> fromRaw(const QString &raw);
// "missionControl.v27." followed by the raw value.
QString preferenceKey(MissionControlWorkaround workaround);

inline size_t qHash(MissionControlWorkaround workaround, size_t seed = 0)
{
    return ::qHash(static_cast<int>(workaround), seed);
}

} // namespace QuilletKit
