/*
 * Converts a palette slot to and from JSON as an identifier plus a nested colour object, leaving
 * the colour to DesktopPaletteColor, and hashes both parts.
 */
#include "QuilletKit/Palette/DesktopPaletteSlot.h"

#include "QuilletKit/Platform/StrictJsonReader.h"

namespace QuilletKit {

QJsonObject DesktopPaletteSlot::toJson() const
{
    return QJsonObject{{QLatin1String("id"), id}, {QLatin1String("color"), color.toJson()}};
}

std::optional<DesktopPaletteSlot> DesktopPaletteSlot::fromJson(const QJsonValue &value)
{
    StrictJsonReader reader;
    const QJsonObject object = reader.object(value).value_or(QJsonObject());
    QString id = reader.requiredString(object, QLatin1String("id"));
    // The colour is parsed with its own reader, so its failure shows only as the empty optional
    // and not in this reader's failed().
    const std::optional<DesktopPaletteColor> color =
        DesktopPaletteColor::fromJson(reader.requiredObject(object, QLatin1String("color")));
    if (reader.failed() || !color) {
        return std::nullopt;
    }
    return DesktopPaletteSlot{std::move(id), *color};
}

size_t qHash(const DesktopPaletteSlot &slot, size_t seed)
{
    return qHashMulti(seed, slot.id, slot.color);
}

} // namespace QuilletKit
