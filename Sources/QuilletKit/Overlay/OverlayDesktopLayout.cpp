/*
 * Derives from one laid-out overlay label the pointer regions the tap must capture and the
 * labelled regions the debug overlay draws, both keyed to the desktop's resolved identity and to
 * whether it is being edited. Both lists place their colour swatches through colorSlotFrames over
 * the default palette, so the swatches the tap resolves and those the debug overlay outlines sit
 * on the same frames. The equality operators compare every field, with frames compared exactly.
 */
#include "QuilletKit/Overlay/OverlayDesktopLayout.h"

#include "QuilletKit/Overlay/OverlayRowLayout.h"
#include "QuilletKit/Palette/DesktopPalette.h"
#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

std::optional<DesktopIdentity> OverlayDesktopLayout::identity() const
{
    return desktop.identity().identity();
}

const QString &OverlayDesktopLayout::id() const
{
    return desktop.id();
}

QList<OverlayInteractionRegion> OverlayDesktopLayout::interactionRegions() const
{
    const std::optional<DesktopIdentity> resolved = identity();
    // Without a resolved identity no region could name its desktop, so none is made.
    if (!resolved) {
        return {};
    }
    if (!isEditing) {
        // Only a custom name seeds the edit; for any other display source the edit begins from an
        // empty string, not from the name on screen.
        const QString existingName =
            desktop.displaySource() == OverlayDesktop::DisplaySource::custom ? desktop.displayName() : QString();
        return {{*resolved, editToggleFrame, OverlayInteractionRegion::BeginEditing{existingName}}};
    }

    // The swatches the pointer tap resolves always follow the fixed default palette.
    const QList<ColorSlotFrame> swatches = colorSlotFrames(DesktopPalette::defaultPalette().slots);
    QList<OverlayInteractionRegion> regions;
    regions.reserve(1 + swatches.size());
    // The toggle comes first, then one swatch region per slot in palette order.
    regions.append({*resolved, editToggleFrame, OverlayInteractionRegion::CommitEdit{}});
    for (const ColorSlotFrame &swatch : swatches) {
        regions.append({*resolved, swatch.frame, OverlayInteractionRegion::SelectOverlayColor{swatch.slot.id}});
    }
    return regions;
}

QList<OverlayDesktopLayout::ColorSlotFrame>
OverlayDesktopLayout::colorSlotFrames(const QList<DesktopPaletteSlot> &slots) const
{
    using namespace OverlayRowLayout;
    const qsizetype count = slots.size();
    // No slots gives no frames; it also keeps the count - 1 spacing term below from going
    // negative.
    if (count == 0) {
        return {};
    }
    const QPointF centre = colorTrayFrame.center();
    // With a swatch size of 24 and spacing of 4, three slots span 3 * 24 + 2 * 4 = 80, so the
    // first swatch starts 40 left of the tray's centre and each next one 28 further right.
    const qreal rowWidth = count * colorSwatchSize + (count - 1) * colorSwatchSpacing;
    const qreal left = centre.x() - rowWidth / 2;
    // In y-up coordinates a rectangle's y is its bottom edge, so this centres each swatch
    // vertically on the tray.
    const qreal bottom = centre.y() - colorSwatchSize / 2;

    QList<ColorSlotFrame> frames;
    frames.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        const qreal x = left + index * (colorSwatchSize + colorSwatchSpacing);
        frames.append({slots.at(index), QRectF(x, bottom, colorSwatchSize, colorSwatchSize)});
    }
    return frames;
}

QList<MissionControlDebugOverlayInteractionRegion> OverlayDesktopLayout::debugInteractionRegions() const
{
    using Kind = MissionControlDebugOverlayInteractionRegion::Kind;
    // Same rule as interactionRegions: no identity, no debug regions.
    if (!identity()) {
        return {};
    }
    const QString &prefix = desktop.id();
    // Labels count from one, so the desktop with order 0 is shown as 1.
    const QString number = QString::number(desktop.order() + 1);
    // Region ids take the desktop id as prefix, so a desktop with id d gives d-rename-text.
    const MissionControlDebugOverlayInteractionRegion text{prefix + QStringLiteral("-rename-text"), textFrame,
                                                           QStringLiteral("text ") + number, Kind::renameText};
    // Idle: capture region, then text. Editing: text, commit, then one region per default-palette
    // swatch, with the slot id as both id suffix and label.
    if (!isEditing) {
        return {{prefix + QStringLiteral("-rename-capture"), editToggleFrame, QStringLiteral("rename ") + number,
                 Kind::renameCapture},
                text};
    }

    QList<MissionControlDebugOverlayInteractionRegion> regions{
        text,
        {prefix + QStringLiteral("-commit-edit"), editToggleFrame, QStringLiteral("commit ") + number,
         Kind::commitEdit},
    };
    for (const ColorSlotFrame &swatch : colorSlotFrames(DesktopPalette::defaultPalette().slots)) {
        regions.append(
            {prefix + QStringLiteral("-color-") + swatch.slot.id, swatch.frame, swatch.slot.id, Kind::colorChoice});
    }
    return regions;
}

bool operator==(const OverlayDesktopLayout::ColorSlotFrame &a, const OverlayDesktopLayout::ColorSlotFrame &b)
{
    return a.slot == b.slot && exactlyEqual(a.frame, b.frame);
}

bool operator==(const OverlayDesktopLayout &a, const OverlayDesktopLayout &b)
{
    return a.desktop == b.desktop && a.isEditing == b.isEditing && exactlyEqual(a.panelFrame, b.panelFrame) &&
           exactlyEqual(a.textFrame, b.textFrame) && exactlyEqual(a.editToggleFrame, b.editToggleFrame) &&
           exactlyEqual(a.colorTrayFrame, b.colorTrayFrame);
}

} // namespace QuilletKit
