#pragma once

#include "QuilletKit/Palette/DesktopPalette.h"

#include <QString>

namespace QuilletKit {

// The colour chosen for one desktop: the slot's identifier and its colour. Never stored as such; the state file
// keeps only the identifier.
struct DesktopOverlayColorSelection
{
    QString slotID;
    DesktopPaletteColor color;

    static DesktopOverlayColorSelection fromSlot(const DesktopPaletteSlot &slot) { return {slot.id, slot.color}; }
    // "slot-black" in black.
    static DesktopOverlayColorSelection defaultSelection()
    {
        return fromSlot(DesktopPalette::defaultPalette().firstSlot());
    }

    friend bool operator==(const DesktopOverlayColorSelection &, const DesktopOverlayColorSelection &) = default;
};

inline size_t qHash(const DesktopOverlayColorSelection &selection, size_t seed = 0)
{
    return qHashMulti(seed, selection.slotID, selection.color);
}

} // namespace QuilletKit
