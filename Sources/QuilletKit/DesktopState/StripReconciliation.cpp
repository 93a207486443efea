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

// The displays of one observation: usually one or two, so a short list beats hashing every record's display text.
class DisplaySet
{
public:
    void insert(const QString &display)
    {
        if (contains(display)) {
            return;
        }
        m_list.append(display);
        if (m_list.size() > 8) {
            m_set = QSet<QString>(m_list.cbegin(), m_list.cend());
        }
    }

    bool contains(const QString &display) const
    {
        if (!m_set.isEmpty()) {
            return m_set.contains(display);
        }
        return std::find(m_list.cbegin(), m_list.cend(), display) != m_list.cend();
    }

    qsizetype size() const { return m_list.size(); }

private:
    QStringList m_list;
    QSet<QString> m_set;
};

// The whole strip may be matched by order when the stored records are exactly one strip of n desktops (orders 0
// to n-1) on at most one display, from a file that knew no display positions.
bool mayMatchByOrder(const Records &records, const std::vector<const AXOverlayRecordSnapshot *> &ordered,
                     const DisplaySet &observedDisplays, qsizetype slotCount)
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
positionMap(const Records &records, const std::vector<bool> &observed, const DisplaySet &observedDisplays)
{
    QHash<QString, std::vector<qsizetype>> groups;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const AXOverlayRecordSnapshot &record = records.at(i);
        if (record.displayPosition && observedDisplays.contains(record.displayPosition->displayIdentifier)) {
            groups[record.displayPosition->displayIdentifier].push_back(i);
        }
    }
    QHash<DesktopDisplayPosition, const AXOverlayRecordSnapshot *> map;
    for (auto &group : groups) {
        std::stable_sort(group.begin(), group.end(), [&records](qsizetype a, qsizetype b) {
            return records.at(a).displayPosition->index < records.at(b).displayPosition->index;
        });
        bool complete = true;
        for (size_t k = 0; k < group.size() && complete; ++k) {
            complete = records.at(group[k]).displayPosition->index == qsizetype(k);
        }
        if (!complete) {
            continue;
        }
        for (qsizetype index : group) {
            if (!observed[index]) {
                map.insert(*records.at(index).displayPosition, &records.at(index));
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
    QHash<QString, qsizetype> slotByHash;
    slotByHash.reserve(slotCount);
    DisplaySet observedDisplays;
    for (qsizetype i = 0; i < slotCount; ++i) {
        const ObservedDesktopStripSlot &slot = strip.slots.at(i);
        slotByHash.insert(*slot.axHashText, i);
        if (slot.displayPosition) {
            observedDisplays.insert(slot.displayPosition->displayIdentifier);
        }
    }
    // One pass over the records finds each slot's record by hash and marks the records the strip holds.
    std::vector<const AXOverlayRecordSnapshot *> byHash(slotCount, nullptr);
    std::vector<bool> observed(records.size(), false);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto slot = slotByHash.constFind(records.at(i).axHashText);
        if (slot != slotByHash.cend()) {
            byHash[*slot] = &records.at(i);
            observed[i] = true;
        }
    }
    const std::vector<const AXOverlayRecordSnapshot *> ordered = priorOrdered(records);
    const bool byOrder = mayMatchByOrder(records, ordered, observedDisplays, slotCount);
    const QHash<DesktopDisplayPosition, const AXOverlayRecordSnapshot *> byPosition =
        positionMap(records, observed, observedDisplays);

    Result result;
    Records joined;
    joined.reserve(slotCount + records.size());
    for (qsizetype i = 0; i < slotCount; ++i) {
        const ObservedDesktopStripSlot &slot = strip.slots.at(i);
        const AXOverlayRecordSnapshot *source = byHash[i];
        if (!source && slot.displayPosition) {
            source = byPosition.value(*slot.displayPosition);
            result.recovered = result.recovered || source;
        }
        // Only a record whose own hash is not in this strip may pass by order; one that is observed keeps its name
        // on its own slot, and taking it here as well would show one name on two desktops.
        if (!source && byOrder && !slotByHash.contains(ordered[i]->axHashText)) {
            source = ordered[i];
            result.recovered = true;
        }
        joined.append({
            *slot.axHashText,
            source ? source->customName : std::nullopt,
            palette.slot(source ? source->paletteSlotID : palette.firstSlot().id).id,
            now,
            int(i),
            slot.displayPosition,
        });
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (observed[i]) {
            continue;
        }
        AXOverlayRecordSnapshot carried = records.at(i);
        carried.lastKnownVisibleOrder.reset();
        if (carried.displayPosition && observedDisplays.contains(carried.displayPosition->displayIdentifier)) {
            carried.displayPosition.reset();
        }
        joined.append(std::move(carried));
    }
    result.records = DesktopRecordRetention::retainedAssignments(std::move(joined));
    return result;
}

} // namespace QuilletKit::StripReconciliation
