#include "QuilletKit/DesktopState/StripReconciliation.h"

#include "QuilletKit/DesktopState/DesktopRecordRetention.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace QuilletKit::StripReconciliation {

namespace {

using Records = QList<AXOverlayRecordSnapshot>;

// Records that have a visible order, by that order (stable).
std::vector<const AXOverlayRecordSnapshot *> priorOrdered(const Records &records)
{
    std::vector<const AXOverlayRecordSnapshot *> ordered;
    for (const AXOverlayRecordSnapshot &record : records) {
        if (record.lastKnownVisibleOrder) {
            ordered.push_back(&record);
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto *a, const auto *b) {
        return *a->lastKnownVisibleOrder < *b->lastKnownVisibleOrder;
    });
    return ordered;
}

// The whole strip may be matched by order when the stored records are exactly one strip of n desktops (orders 0
// to n-1) on at most one display, from a file that knew no display positions.
bool mayMatchByOrder(const Records &records, const std::vector<const AXOverlayRecordSnapshot *> &ordered,
                     const QSet<QString> &observedDisplays, qsizetype slotCount)
{
    if (observedDisplays.size() > 1 || qsizetype(ordered.size()) != slotCount) {
        return false;
    }
    for (const AXOverlayRecordSnapshot &record : records) {
        if (record.displayPosition) {
            return false;
        }
    }
    for (size_t k = 0; k < ordered.size(); ++k) {
        if (*ordered[k]->lastKnownVisibleOrder != qsizetype(k)) {
            return false;
        }
    }
    return true;
}

// Unobserved records by display position, for the observed displays whose stored positions are exactly 0 to k-1;
// a display with a gap, a repeat or another start takes part not at all.
QHash<DesktopDisplayPosition, const AXOverlayRecordSnapshot *>
positionMap(const Records &records, const QSet<QString> &observedDisplays, const QSet<QString> &observedHashes)
{
    QHash<QString, std::vector<const AXOverlayRecordSnapshot *>> groups;
    for (const AXOverlayRecordSnapshot &record : records) {
        if (record.displayPosition && observedDisplays.contains(record.displayPosition->displayIdentifier)) {
            groups[record.displayPosition->displayIdentifier].push_back(&record);
        }
    }
    QHash<DesktopDisplayPosition, const AXOverlayRecordSnapshot *> map;
    for (auto &group : groups) {
        std::stable_sort(group.begin(), group.end(), [](const auto *a, const auto *b) {
            return a->displayPosition->index < b->displayPosition->index;
        });
        bool complete = true;
        for (size_t k = 0; k < group.size() && complete; ++k) {
            complete = group[k]->displayPosition->index == qsizetype(k);
        }
        if (!complete) {
            continue;
        }
        for (const AXOverlayRecordSnapshot *record : group) {
            if (!observedHashes.contains(record->axHashText)) {
                map.insert(*record->displayPosition, record);
            }
        }
    }
    return map;
}

} // namespace

bool isAcceptable(const ObservedDesktopStripState &strip)
{
    if (strip.slots.isEmpty() || strip.slots.size() > maximumSlotCount) {
        return false;
    }
    QSet<QString> hashes;
    QSet<DesktopDisplayPosition> positions;
    hashes.reserve(strip.slots.size());
    for (const ObservedDesktopStripSlot &slot : strip.slots) {
        if (!slot.axHashText || slot.axHashText->isEmpty()) {
            return false;
        }
        const qsizetype hashCount = hashes.size();
        hashes.insert(*slot.axHashText);
        if (hashes.size() == hashCount) {
            return false;
        }
        if (slot.displayPosition) {
            const DesktopDisplayPosition &position = *slot.displayPosition;
            const qsizetype positionCount = positions.size();
            positions.insert(position);
            if (position.displayIdentifier.isEmpty() || position.index < 0 || positions.size() == positionCount) {
                return false;
            }
        }
    }
    return true;
}

Result reconciled(const QList<AXOverlayRecordSnapshot> &records, const ObservedDesktopStripState &strip,
                  const DesktopPalette &palette, double now)
{
    const qsizetype slotCount = strip.slots.size();
    QHash<QString, const AXOverlayRecordSnapshot *> recordByHash;
    recordByHash.reserve(records.size());
    for (const AXOverlayRecordSnapshot &record : records) {
        recordByHash.insert(record.axHashText, &record);
    }
    QSet<QString> observedHashes;
    QSet<QString> observedDisplays;
    observedHashes.reserve(slotCount);
    for (const ObservedDesktopStripSlot &slot : strip.slots) {
        observedHashes.insert(*slot.axHashText);
        if (slot.displayPosition) {
            observedDisplays.insert(slot.displayPosition->displayIdentifier);
        }
    }
    const std::vector<const AXOverlayRecordSnapshot *> ordered = priorOrdered(records);
    const bool byOrder = mayMatchByOrder(records, ordered, observedDisplays, slotCount);
    const QHash<DesktopDisplayPosition, const AXOverlayRecordSnapshot *> byPosition =
        positionMap(records, observedDisplays, observedHashes);

    Result result;
    Records joined;
    joined.reserve(slotCount + records.size());
    for (qsizetype i = 0; i < slotCount; ++i) {
        const ObservedDesktopStripSlot &slot = strip.slots.at(i);
        const QString &hash = *slot.axHashText;
        const AXOverlayRecordSnapshot *source = recordByHash.value(hash);
        if (!source && slot.displayPosition) {
            source = byPosition.value(*slot.displayPosition);
            result.recovered = result.recovered || source;
        }
        // Only a record whose own hash is not in this strip may pass by order; one that is observed keeps its name
        // on its own slot, and taking it here as well would show one name on two desktops.
        if (!source && byOrder && !observedHashes.contains(ordered[i]->axHashText)) {
            source = ordered[i];
            result.recovered = true;
        }
        joined.append({
            hash,
            source ? source->customName : std::nullopt,
            palette.slot(source ? source->paletteSlotID : palette.firstSlot().id).id,
            now,
            int(i),
            slot.displayPosition,
        });
    }
    for (const AXOverlayRecordSnapshot &record : records) {
        if (observedHashes.contains(record.axHashText)) {
            continue;
        }
        AXOverlayRecordSnapshot carried = record;
        carried.lastKnownVisibleOrder.reset();
        if (carried.displayPosition && observedDisplays.contains(carried.displayPosition->displayIdentifier)) {
            carried.displayPosition.reset();
        }
        joined.append(std::move(carried));
    }
    result.records = DesktopRecordRetention::retainedAssignments(joined);
    return result;
}

} // namespace QuilletKit::StripReconciliation
