#include "QuilletKit/DesktopState/DesktopRecordRetention.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace QuilletKit::DesktopRecordRetention {

// The sorts work on indices into the input, so that a record is copied once, into the result.

namespace {

using Records = QList<AXOverlayRecordSnapshot>;
using Indices = std::vector<qsizetype>;

// Larger last-seen time first; equal times, smaller hash text first.
bool newerThan(const AXOverlayRecordSnapshot &a, const AXOverlayRecordSnapshot &b)
{
    if (a.lastSeenAt != b.lastSeenAt) {
        return a.lastSeenAt > b.lastSeenAt;
    }
    return textLess(a.axHashText, b.axHashText);
}

void sortNewestFirst(const Records &records, Indices &indices)
{
    std::stable_sort(indices.begin(), indices.end(),
                     [&records](qsizetype a, qsizetype b) { return newerThan(records.at(a), records.at(b)); });
}

// The given indices placed by visible order, or nothing when their records' orders are not exactly 0 to n-1 (a
// gap, a repeated order, a negative one, or more than the cap). Unique orders below n leave no gap.
std::optional<Indices> byCompleteOrder(const Records &records, const Indices &ordered)
{
    const qsizetype count = qsizetype(ordered.size());
    if (count > maximumRecordCount) {
        return std::nullopt;
    }
    constexpr qsizetype free = -1;
    Indices places(ordered.size(), free);
    for (qsizetype index : ordered) {
        const int order = *records.at(index).lastKnownVisibleOrder;
        if (order < 0 || order >= count || places[order] != free) {
            return std::nullopt;
        }
        places[order] = index;
    }
    return places;
}

// The records with the given indices, in that order, moved out of `records`. A list that keeps every record where
// it is (as one this system wrote usually does) is handed on whole rather than copied.
Records takenInOrder(Records &records, const Indices &sequence)
{
    qsizetype position = 0;
    const bool unchanged =
        qsizetype(sequence.size()) == records.size() &&
        std::all_of(sequence.cbegin(), sequence.cend(), [&position](qsizetype index) { return index == position++; });
    if (unchanged) {
        return std::move(records);
    }
    Records result;
    result.reserve(qsizetype(sequence.size()));
    for (qsizetype index : sequence) {
        result.append(std::move(records[index]));
    }
    return result;
}

// Records read from one file share the texts that repeat from row to row, so shared data is checked before the
// characters.
bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool displayPositionsAreValid(const Records &records)
{
    // Positions come display by display: a display's identifier is looked up only where it changes.
    QHash<QString, QSet<int>> indicesByDisplay;
    const QString *display = nullptr;
    QSet<int> *indices = nullptr;
    for (const AXOverlayRecordSnapshot &record : records) {
        if (!record.displayPosition) {
            continue;
        }
        const DesktopDisplayPosition &position = *record.displayPosition;
        if (position.displayIdentifier.isEmpty() || position.index < 0) {
            return false;
        }
        if (!display || !sameText(*display, position.displayIdentifier)) {
            display = &position.displayIdentifier;
            indices = &indicesByDisplay[position.displayIdentifier];
        }
        const qsizetype before = indices->size();
        indices->insert(position.index);
        if (indices->size() == before) {
            return false;
        }
    }
    return true;
}

bool hashesAreUnique(const Records &records)
{
    QSet<QString> seen;
    seen.reserve(records.size());
    for (const AXOverlayRecordSnapshot &record : records) {
        const qsizetype before = seen.size();
        seen.insert(record.axHashText);
        if (seen.size() == before) {
            return false;
        }
    }
    return true;
}

struct DisplayGroup
{
    QString displayIdentifier;
    double newestSeenAt = 0.0;
    Indices members;
};

// Maps UTF-16 units so that surrogates (code points above U+FFFF) sort after U+E000..U+FFFF.
char16_t codePointOrderKey(char16_t unit)
{
    if (unit >= 0xE000) {
        return char16_t(unit - 0x800);
    }
    if (unit >= 0xD800) {
        return char16_t(unit + 0x2000);
    }
    return unit;
}

// The two rules for loaded files; nothing when the list is rejected.
// Both take the records they accept out of `records`.
std::optional<Records> latestOrder(Records &records, const Degradation::Boundary &boundary);
std::optional<Records> validatedCurrent(Records &records, const Degradation::Boundary &boundary);

} // namespace

bool textLess(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *left = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *right = reinterpret_cast<const char16_t *>(b.constData());
    // Identity texts share long prefixes ("display:<uuid>:"), so skip equal runs four units at a time.
    qsizetype i = 0;
    for (; i + 4 <= common; i += 4) {
        quint64 leftChunk;
        quint64 rightChunk;
        std::memcpy(&leftChunk, left + i, sizeof leftChunk);
        std::memcpy(&rightChunk, right + i, sizeof rightChunk);
        if (leftChunk != rightChunk) {
            break;
        }
    }
    for (; i < common; ++i) {
        if (left[i] != right[i]) {
            return codePointOrderKey(left[i]) < codePointOrderKey(right[i]);
        }
    }
    return a.size() < b.size();
}

QList<AXOverlayRecordSnapshot> loadedAssignments(QList<AXOverlayRecordSnapshot> records, int version,
                                                 const Degradation::Boundary &boundary, bool *rejected)
{
    std::optional<Records> accepted =
        version <= 12 ? latestOrder(records, boundary) : validatedCurrent(records, boundary);
    if (rejected) {
        *rejected = !accepted;
    }
    if (!accepted || accepted->isEmpty()) {
        return {};
    }
    return retainedAssignments(std::move(*accepted));
}

QList<AXOverlayRecordSnapshot> loadedLatestOrder(const QList<AXOverlayRecordSnapshot> &records,
                                                 const Degradation::Boundary &boundary)
{
    Records taken = records;
    return latestOrder(taken, boundary).value_or(Records());
}

QList<AXOverlayRecordSnapshot> validatedCurrentAssignments(const QList<AXOverlayRecordSnapshot> &records,
                                                           const Degradation::Boundary &boundary)
{
    Records taken = records;
    return validatedCurrent(taken, boundary).value_or(Records());
}

namespace {

std::optional<QList<AXOverlayRecordSnapshot>> latestOrder(QList<AXOverlayRecordSnapshot> &records,
                                                          const Degradation::Boundary &boundary)
{
    Indices newestFirst(records.size());
    std::iota(newestFirst.begin(), newestFirst.end(), 0);
    sortNewestFirst(records, newestFirst);

    // For each hash and for each visible order the newest record wins; a skipped record takes nothing.
    QSet<QString> takenHashes;
    QSet<int> takenOrders;
    Indices kept;
    for (qsizetype index : newestFirst) {
        const AXOverlayRecordSnapshot &record = records.at(index);
        if (!record.lastKnownVisibleOrder || *record.lastKnownVisibleOrder < 0 ||
            takenHashes.contains(record.axHashText) || takenOrders.contains(*record.lastKnownVisibleOrder)) {
            continue;
        }
        takenHashes.insert(record.axHashText);
        takenOrders.insert(*record.lastKnownVisibleOrder);
        kept.push_back(index);
    }

    const std::optional<Indices> placed = byCompleteOrder(records, kept);
    if (!placed) {
        boundary.report(QStringLiteral("Saved desktop positions are incomplete"));
        return std::nullopt;
    }
    std::optional<Records> result = takenInOrder(records, *placed);
    // Old files are rewritten in the current format, whose reader refuses the whole file over one bad display
    // position. Positions are only recovery hints, so bad ones are dropped here rather than kept to cost the user
    // every name at the next start.
    if (!displayPositionsAreValid(*result)) {
        boundary.report(QStringLiteral("Saved display recovery positions are invalid or duplicated"));
        for (AXOverlayRecordSnapshot &record : *result) {
            record.displayPosition.reset();
        }
    }
    return result;
}

std::optional<QList<AXOverlayRecordSnapshot>> validatedCurrent(QList<AXOverlayRecordSnapshot> &records,
                                                               const Degradation::Boundary &boundary)
{
    if (!displayPositionsAreValid(records)) {
        boundary.report(QStringLiteral("Saved display recovery positions are invalid or duplicated"));
        return std::nullopt;
    }

    Indices ordered;
    Indices unordered;
    for (qsizetype i = 0; i < records.size(); ++i) {
        (records.at(i).lastKnownVisibleOrder ? ordered : unordered).push_back(i);
    }
    // Checked before anything is taken out of the list.
    if (!hashesAreUnique(records)) {
        boundary.report(QStringLiteral("Saved AX assignments contain duplicate hashes or invalid visible positions"));
        return std::nullopt;
    }
    std::optional<Indices> sequence = byCompleteOrder(records, ordered);
    if (!sequence) {
        boundary.report(QStringLiteral("Saved AX assignments contain duplicate hashes or invalid visible positions"));
        return std::nullopt;
    }
    sequence->insert(sequence->end(), unordered.cbegin(), unordered.cend());
    return takenInOrder(records, *sequence);
}

} // namespace

QList<AXOverlayRecordSnapshot> retainedAssignments(QList<AXOverlayRecordSnapshot> records)
{
    // The result is chosen as indices first, and records are moved into it once; the input is ours.
    Indices sequence;
    sequence.reserve(size_t(std::min(records.size(), maximumRecordCount)));
    QList<DisplayGroup> groups;
    QHash<QString, qsizetype> groupIndexByDisplay;
    qsizetype lastGroup = -1;
    Indices unplaced;

    for (qsizetype i = 0; i < records.size(); ++i) {
        const AXOverlayRecordSnapshot &record = records.at(i);
        if (record.lastKnownVisibleOrder) {
            sequence.push_back(i);
        } else if (record.displayPosition) {
            const QString &display = record.displayPosition->displayIdentifier;
            // A display's records usually come together, so the previous group is tried before hashing.
            if (lastGroup < 0 || !sameText(groups.at(lastGroup).displayIdentifier, display)) {
                auto found = groupIndexByDisplay.constFind(display);
                if (found == groupIndexByDisplay.cend()) {
                    found = groupIndexByDisplay.insert(display, groups.size());
                    groups.append({display, record.lastSeenAt, {}});
                }
                lastGroup = *found;
            }
            DisplayGroup &group = groups[lastGroup];
            group.newestSeenAt = std::max(group.newestSeenAt, record.lastSeenAt);
            group.members.push_back(i);
        } else {
            unplaced.push_back(i);
        }
    }

    std::stable_sort(groups.begin(), groups.end(), [](const DisplayGroup &a, const DisplayGroup &b) {
        if (a.newestSeenAt != b.newestSeenAt) {
            return a.newestSeenAt > b.newestSeenAt;
        }
        return textLess(a.displayIdentifier, b.displayIdentifier);
    });
    // A group is never split: one that does not fit is dropped whole, and a smaller later one may still fit.
    for (const DisplayGroup &group : std::as_const(groups)) {
        if (qsizetype(sequence.size() + group.members.size()) <= maximumRecordCount) {
            sequence.insert(sequence.end(), group.members.cbegin(), group.members.cend());
        }
    }

    sortNewestFirst(records, unplaced);
    const qsizetype room = std::max<qsizetype>(0, maximumRecordCount - qsizetype(sequence.size()));
    const qsizetype kept = std::min({room, maximumUnplacedRecordCount, qsizetype(unplaced.size())});
    sequence.insert(sequence.end(), unplaced.cbegin(), unplaced.cbegin() + kept);
    return takenInOrder(records, sequence);
}

QList<LogicalAXOverlayRecord> logicalRecords(const QList<AXOverlayRecordSnapshot> &records)
{
    Indices byHash(records.size());
    std::iota(byHash.begin(), byHash.end(), 0);
    std::stable_sort(byHash.begin(), byHash.end(), [&records](qsizetype a, qsizetype b) {
        return textLess(records.at(a).axHashText, records.at(b).axHashText);
    });

    QList<LogicalAXOverlayRecord> logical;
    logical.reserve(records.size());
    for (qsizetype index : byHash) {
        const AXOverlayRecordSnapshot &record = records.at(index);
        logical.append({record.axHashText,
                        record.customName ? std::optional<QString>(record.customName->rawValue()) : std::nullopt,
                        record.paletteSlotID, record.lastKnownVisibleOrder, record.displayPosition});
    }
    return logical;
}

bool logicallyEqual(const QList<AXOverlayRecordSnapshot> &a, const QList<AXOverlayRecordSnapshot> &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    // Lists that retention made from the same records come in the same order, so most comparisons end here
    // without sorting.
    // Records carried over share their texts with the originals.
    const auto sameExceptLastSeen = [](const AXOverlayRecordSnapshot &x, const AXOverlayRecordSnapshot &y) {
        return sameText(x.axHashText, y.axHashText) && x.customName.has_value() == y.customName.has_value() &&
               (!x.customName || sameText(x.customName->rawValue(), y.customName->rawValue())) &&
               sameText(x.paletteSlotID, y.paletteSlotID) && x.lastKnownVisibleOrder == y.lastKnownVisibleOrder &&
               x.displayPosition.has_value() == y.displayPosition.has_value() &&
               (!x.displayPosition ||
                (x.displayPosition->index == y.displayPosition->index &&
                 sameText(x.displayPosition->displayIdentifier, y.displayPosition->displayIdentifier)));
    };
    if (std::equal(a.cbegin(), a.cend(), b.cbegin(), sameExceptLastSeen)) {
        return true;
    }
    return logicalRecords(a) == logicalRecords(b);
}

} // namespace QuilletKit::DesktopRecordRetention
