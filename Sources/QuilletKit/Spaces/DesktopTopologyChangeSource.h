#pragma once

#include "QuilletKit/Platform/RawValue.h"

#include <QString>

namespace QuilletKit {

// Why the set or order of desktops may have changed: the workspace announced a change of the active Space, or
// something changed in the folder that holds the Spaces preferences file.
enum class DesktopTopologyChangeSource {
    activeSpace,
    spacesFile,
};

// "active-space", "file".
QString toRaw(DesktopTopologyChangeSource source);
template<>
std::optional<DesktopTopologyChangeSource> fromRaw(const QString &raw);

} // namespace QuilletKit
