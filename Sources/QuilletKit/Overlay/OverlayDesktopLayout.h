#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/Overlay/MissionControlDebugOverlayInteractionRegion.h"
#include "QuilletKit/Overlay/OverlayInteractionRegion.h"
#include "QuilletKit/Palette/DesktopPaletteSlot.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace QuilletKit {

// One overlay label laid out over its desktop thumbnail: the panel, the name text and the edit toggle inside
// it, and the colour tray below it. All frames are in AppKit screen coordinates (origin bottom-left of the
// first screen, y up).
struct OverlayDesktopLayout
{
    struct ColorSlotFrame
    {
        DesktopPaletteSlot slot;
        QRectF frame;
        friend bool operator==(const ColorSlotFrame &a, const ColorSlotFrame &b);
    };

    OverlayDesktop desktop;
    bool isEditing = false;
    QRectF panelFrame;
    QRectF textFrame;
    // The toggle's column; also the region the pointer tap captures for it.
    QRectF editToggleFrame;
    // Shown while editing.
    QRectF colorTrayFrame;

    // None for a desktop whose identity is unresolved.
    std::optional<DesktopIdentity> identity() const;
    const QRectF &presentationFrame() const { return panelFrame; }
    bool showsColorTray() const { return isEditing; }
    const QString &id() const;

    // The regions the pointer tap captures for this label: none without an identity; while editing the commit
    // toggle and one swatch per slot of the fixed default palette; otherwise the toggle that begins editing.
    QList<OverlayInteractionRegion> interactionRegions() const;
    // One 24-point swatch per slot, 4 points apart, as a row centred in the colour tray.
    QList<ColorSlotFrame> colorSlotFrames(const QList<DesktopPaletteSlot> &slots) const;
    QList<MissionControlDebugOverlayInteractionRegion> debugInteractionRegions() const;

    // Frames compare exactly, like the desktops' own.
    friend bool operator==(const OverlayDesktopLayout &a, const OverlayDesktopLayout &b);
};

} // namespace QuilletKit
