#include "QuilletKit/Runtime/DebugFeatures.h"

namespace QuilletKit::DebugFeatures {

bool enabled(const QStringList &arguments)
{
    // Launch arguments are outside input: they never switch diagnostics on in a build without them.
    Q_UNUSED(arguments);
    return isAvailable();
}

} // namespace QuilletKit::DebugFeatures
