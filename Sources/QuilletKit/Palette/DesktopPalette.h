#pragma once

#include "QuilletKit/Palette/DesktopPaletteSlot.h"

#include <QJsonObject>
#include <QList>

#include <optional>

namespace QuilletKit {

// An ordered list of colour slots. The system uses only the fixed nine-colour default palette; a palette is never
// empty, and its first slot stands in for every identifier it does not have.
struct DesktopPalette
{
    QList<DesktopPaletteSlot> slots;

    static const DesktopPalette &defaultPalette();

    const DesktopPaletteSlot &firstSlot() const;
    // The first slot with exactly this identifier (case matters), otherwise the first slot.
    const DesktopPaletteSlot &slot(const QString &slotID) const;
    bool contains(const QString &slotID) const;

    // {"slots": [...]}
    QJsonObject toJson() const;
    static std::optional<DesktopPalette> fromJson(const QJsonValue &value);

    friend bool operator==(const DesktopPalette &, const DesktopPalette &) = default;
};

size_t qHash(const DesktopPalette &palette, size_t seed = 0);

} // namespace QuilletKit
