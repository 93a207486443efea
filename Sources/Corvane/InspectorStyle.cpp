/*
 * Each font is built once in a function-local static, so the returned reference stays valid for
 * the program's life.
 */
#include "Corvane/InspectorStyle.h"

#include "Corvane/PlatformStyle.h"

namespace Corvane {

const QFont &InspectorStyle::body()
{
    static const QFont font = PlatformStyle::systemFont(12);
    return font;
}

const QFont &InspectorStyle::secondary()
{
    static const QFont font = PlatformStyle::systemFont(11.5);
    return font;
}

} // namespace Corvane
