/*
 * Converts a palette colour to and from a JSON object of four numeric components, and hashes it
 * over the same four values so equal colours hash alike.
 */
#include "QuilletKit/Palette/DesktopPaletteColor.h"

#include "QuilletKit/Platform/StrictJsonReader.h"

namespace QuilletKit {

QJsonObject DesktopPaletteColor::toJson() const
{
    return QJsonObject{
        {QLatin1String("red"), red},
        {QLatin1String("green"), green},
        {QLatin1String("blue"), blue},
        {QLatin1String("alpha"), alpha},
    };
}

std::optional<DesktopPaletteColor> DesktopPaletteColor::fromJson(const QJsonValue &value)
{
    StrictJsonReader reader;
    // A value that is not an object is read as an empty object, so all four required reads still
    // run and only failed() decides the outcome.
    const QJsonObject object = reader.object(value).value_or(QJsonObject());
    const DesktopPaletteColor color{
        reader.requiredNumber(object, QLatin1String("red")),
        reader.requiredNumber(object, QLatin1String("green")),
        reader.requiredNumber(object, QLatin1String("blue")),
        reader.requiredNumber(object, QLatin1String("alpha")),
    };
    // Components are kept exactly as read; nothing here clamps them to the range 0 to 1.
    if (reader.failed()) {
        return std::nullopt;
    }
    return color;
}

size_t qHash(const DesktopPaletteColor &color, size_t seed)
{
    return qHashMulti(seed, color.red, color.green, color.blue, color.alpha);
}

} // namespace QuilletKit
