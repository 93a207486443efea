#pragma once

#include "QuilletKit/Palette/DesktopPaletteColor.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace QuilletKit {

// One entry of a palette. The identifier is what the state file stores; it does not always name the colour.
struct DesktopPaletteSlot
{
    QString id;
    DesktopPaletteColor color;

    // {"id", "color"}
    QJsonObject toJson() const;
    static std::optional<DesktopPaletteSlot> fromJson(const QJsonValue &value);

    friend bool operator==(const DesktopPaletteSlot &, const DesktopPaletteSlot &) = default;
};

size_t qHash(const DesktopPaletteSlot &slot, size_t seed = 0);

} // namespace QuilletKit
