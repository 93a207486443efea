/*
 * Builds the overlay's desktop list from one strip reading in a single pass. The store's records
 * are first indexed by their hash text. Then each strip slot becomes one OverlayDesktop, in slot
 * order. A slot's text, colour and display position come from the record its hash text finds.
 * Without a record, they fall back to the slot's cleaned title or its default label and the
 * palette's first colour.
 */
#include "QuilletKit/Runtime/DesktopStripOverlayProjector.h"

#include "QuilletKit/DesktopState/DesktopDisplayNameResolver.h"

#include <QHash>

namespace QuilletKit {

QList<OverlayDesktop> DesktopStripOverlayProjector::project(const MissionControlStripSnapshot &stripSnapshot,
                                                            const QList<DesktopIdentity> &visibleDesktopIdentities,
                                                            const AXOverlayStateSnapshot &overlayStateSnapshot) const
{
    // The store keeps one record per hash text; should two ever share one, the first stands.
    QHash<QString, const AXOverlayRecordSnapshot *> recordsByHash;
    recordsByHash.reserve(overlayStateSnapshot.overlayRecords.size());
    for (const AXOverlayRecordSnapshot &record : overlayStateSnapshot.overlayRecords) {
        if (!recordsByHash.contains(record.axHashText)) {
            recordsByHash.insert(record.axHashText, &record);
        }
    }
    const DesktopPalette &palette = overlayStateSnapshot.palette;

    QList<OverlayDesktop> desktops;
    desktops.reserve(stripSnapshot.slots.size());
    for (qsizetype i = 0; i < stripSnapshot.slots.size(); ++i) {
        const MissionControlStripSlot &slot = stripSnapshot.slots.at(i);
        const int order = int(i);
        // Order is the zero-based slot index, but the default label counts from one, so slot 0
        // reads "Desktop 1" and slot 4 reads "Desktop 5".
        const QString defaultLabel = QStringLiteral("Desktop %1").arg(order + 1);
        // Identities are matched by position alone: with 5 slots and 3 identities, slots 3 and 4
        // come out unresolved.
        const DesktopIdentityResolution identity =
            i < visibleDesktopIdentities.size()
                ? DesktopIdentityResolution::resolved(visibleDesktopIdentities.at(i))
                : DesktopIdentityResolution::unresolved(QStringLiteral("missing AX hash"));
        // Only a fully visible slot gets a thumbnail frame; a partly visible one gets none.
        const std::optional<QRectF> thumbnailFrame =
            slot.isFullyVisible ? std::optional<QRectF>(slot.frame) : std::nullopt;
        const QString titleOrLabel =
            DesktopDisplayNameResolver::normalizedLiveStripTitle(slot.title).value_or(defaultLabel);

        // Without hash text no record can be looked up, so the slot keeps its title or default
        // label, the first palette colour and no display position, and is flagged as needing an
        // exact identity.
        if (!slot.axHashText) {
            desktops.append(OverlayDesktop(defaultLabel, titleOrLabel, order, thumbnailFrame, std::nullopt,
                                           OverlayDesktop::DisplaySource::default_,
                                           OverlayDesktop::AttentionState::needsExactIdentity,
                                           OverlayDesktop::RenderMode::standard, identity,
                                           DesktopOverlayColorSelection::fromSlot(palette.firstSlot())));
            continue;
        }

        // A hash text that finds no record falls back the same way, but is not flagged: attention
        // stays normal and the position stays empty.
        const AXOverlayRecordSnapshot *record = recordsByHash.value(*slot.axHashText, nullptr);
        const DesktopPaletteSlot &colorSlot = record ? palette.slot(record->paletteSlotID) : palette.firstSlot();
        // A record without a custom name still lends its colour and position, while the text stays
        // the slot's title or default label.
        const bool custom = record && record->customName;
        desktops.append(
            OverlayDesktop(defaultLabel, custom ? record->customName->rawValue() : titleOrLabel, order, thumbnailFrame,
                           record ? record->displayPosition : std::nullopt,
                           custom ? OverlayDesktop::DisplaySource::custom : OverlayDesktop::DisplaySource::default_,
                           OverlayDesktop::AttentionState::normal, OverlayDesktop::RenderMode::standard, identity,
                           DesktopOverlayColorSelection::fromSlot(colorSlot)));
    }
    return desktops;
}

} // namespace QuilletKit
