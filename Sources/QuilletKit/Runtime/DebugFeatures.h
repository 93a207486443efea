#pragma once

#include <QStringList>

namespace QuilletKit {

// Whether the diagnostic features (trace lines, the debug log, the Mission Control debug overlay) exist in
// this build. The shipped product has none, whatever it is launched with.
namespace DebugFeatures {

constexpr bool isAvailable()
{
    return false;
}

bool enabled(const QStringList &arguments);

} // namespace DebugFeatures
} // namespace QuilletKit
