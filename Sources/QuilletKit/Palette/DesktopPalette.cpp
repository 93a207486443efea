/*
 * Holds the built-in nine-slot palette and looks slots up by id, falling back to the first slot
 * for an id it does not know. Palettes round-trip through JSON as an object whose "slots" array
 * lists each slot's own JSON; parsing is all or nothing. The hash covers the slots in order.
 */
#include "QuilletKit/Palette/DesktopPalette.h"

#include "QuilletKit/Platform/StrictJsonReader.h"

#include <QJsonArray>

namespace QuilletKit {

const DesktopPalette &DesktopPalette::defaultPalette()
{
    // The identifiers are stored in state files, which is why four of them no longer name their colour.
    static const DesktopPalette palette{{
        {QStringLiteral("slot-black"), DesktopPaletteColors::black},
        {QStringLiteral("slot-brown"), DesktopPaletteColors::graphite},
        {QStringLiteral("slot-indigo"), DesktopPaletteColors::indigo},
        {QStringLiteral("slot-blue"), DesktopPaletteColors::azure},
        {QStringLiteral("slot-teal"), DesktopPaletteColors::teal},
        {QStringLiteral("slot-green"), DesktopPaletteColors::green},
        {QStringLiteral("slot-orange"), DesktopPaletteColors::orange},
        {QStringLiteral("slot-red"), DesktopPaletteColors::terracotta},
        {QStringLiteral("slot-purple"), DesktopPaletteColors::plum},
    }};
    return palette;
}

const DesktopPaletteSlot &DesktopPalette::firstSlot() const
{
    // Checked only in debug builds; an empty palette must never reach here.
    Q_ASSERT(!slots.isEmpty());
    return slots.first();
}

const DesktopPaletteSlot &DesktopPalette::slot(const QString &slotID) const
{
    // Linear search, first match wins; callers that must tell an unknown id from the first slot
    // use contains().
    for (const DesktopPaletteSlot &candidate : slots) {
        if (candidate.id == slotID) {
            return candidate;
        }
    }
    // An unknown id quietly gives the first slot.
    return firstSlot();
}

bool DesktopPalette::contains(const QString &slotID) const
{
    for (const DesktopPaletteSlot &candidate : slots) {
        if (candidate.id == slotID) {
            return true;
        }
    }
    return false;
}

QJsonObject DesktopPalette::toJson() const
{
    QJsonArray array;
    for (const DesktopPaletteSlot &entry : slots) {
        array.append(entry.toJson());
    }
    return QJsonObject{{QLatin1String("slots"), array}};
}

std::optional<DesktopPalette> DesktopPalette::fromJson(const QJsonValue &value)
{
    StrictJsonReader reader;
    // A value that is not an object is read as an empty object; the reader's failure flag is
    // checked once, after the array is read.
    const QJsonObject object = reader.object(value).value_or(QJsonObject());
    const QJsonArray array = reader.requiredArray(object, QLatin1String("slots"));
    if (reader.failed()) {
        return std::nullopt;
    }
    DesktopPalette palette;
    palette.slots.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One bad slot rejects the whole palette. An empty array gives a palette with no slots.
        std::optional<DesktopPaletteSlot> entry = DesktopPaletteSlot::fromJson(element);
        if (!entry) {
            return std::nullopt;
        }
        palette.slots.append(std::move(*entry));
    }
    return palette;
}

size_t qHash(const DesktopPalette &palette, size_t seed)
{
    // Order-sensitive: the same slots in a different order hash differently.
    return qHashRange(palette.slots.cbegin(), palette.slots.cend(), seed);
}

} // namespace QuilletKit
