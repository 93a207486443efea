// The state file's loading path as it was before it was made faster, kept for the benchmark to compare against.
// Only the namespaces differ from the code of that time.
#include "PreviousStateLoader/DesktopRecordRetention.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace QuilletKit::PreviousLoader::DesktopRecordRetention {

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

// The records with the given indices placed by visible order, or nothing when their orders are not exactly
// 0 to n-1 (a gap, a repeated order, a negative one, or more than the cap). Unique orders below n leave no gap.
std::optional<Records> byCompleteOrder(const Records &records, const Indices &ordered)
{
    const qsizetype count = qsizetype(ordered.size());
    if (count > maximumRecordCount) {
        return std::nullopt;
    }
    std::vector<const AXOverlayRecordSnapshot *> places(ordered.size(), nullptr);
    for (qsizetype index : ordered) {
        const AXOverlayRecordSnapshot &record = records.at(index);
        const int order = *record.lastKnownVisibleOrder;
        if (order < 0 || order >= count || places[order]) {
            return std::nullopt;
        }
        places[order] = &record;
    }
    Records result;
    result.reserve(count);
    for (const AXOverlayRecordSnapshot *record : places) {
        result.append(*record);
    }
    return result;
}

bool displayPositionsAreValid(const Records &records)
{
    QSet<DesktopDisplayPosition> seen;
    seen.reserve(records.size());
    for (const AXOverlayRecordSnapshot &record : records) {
        if (!record.displayPosition) {
            continue;
        }
        const DesktopDisplayPosition &position = *record.displayPosition;
        if (position.displayIdentifier.isEmpty() || position.index < 0) {
            return false;
        }
        const qsizetype before = seen.size();
        seen.insert(position);
        if (seen.size() == before) {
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
std::optional<Records> latestOrder(const Records &records, const Degradation::Boundary &boundary);
std::optional<Records> validatedCurrent(const Records &records, const Degradation::Boundary &boundary);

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

QList<AXOverlayRecordSnapshot> loadedAssignments(const QList<AXOverlayRecordSnapshot> &records, int version,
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
    return latestOrder(records, boundary).value_or(Records());
}

QList<AXOverlayRecordSnapshot> validatedCurrentAssignments(const QList<AXOverlayRecordSnapshot> &records,
                                                           const Degradation::Boundary &boundary)
{
    return validatedCurrent(records, boundary).value_or(Records());
}

namespace {

std::optional<QList<AXOverlayRecordSnapshot>> latestOrder(const QList<AXOverlayRecordSnapshot> &records,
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

    std::optional<Records> result = byCompleteOrder(records, kept);
    if (!result) {
        boundary.report(QStringLiteral("Saved desktop positions are incomplete"));
        return result;
    }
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

std::optional<QList<AXOverlayRecordSnapshot>> validatedCurrent(const QList<AXOverlayRecordSnapshot> &records,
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
    std::optional<Records> result = byCompleteOrder(records, ordered);
    if (!result || !hashesAreUnique(records)) {
        boundary.report(QStringLiteral("Saved AX assignments contain duplicate hashes or invalid visible positions"));
        return std::nullopt;
    }
    result->reserve(records.size());
    for (qsizetype index : unordered) {
        result->append(records.at(index));
    }
    return result;
}

} // namespace

QList<AXOverlayRecordSnapshot> retainedAssignments(QList<AXOverlayRecordSnapshot> records)
{
    // Records are moved into the result; the input is ours.
    Records result;
    result.reserve(std::min(records.size(), maximumRecordCount));
    QList<DisplayGroup> groups;
    QHash<QString, qsizetype> groupIndexByDisplay;
    qsizetype lastGroup = -1;
    Indices unplaced;

    for (qsizetype i = 0; i < records.size(); ++i) {
        AXOverlayRecordSnapshot &record = records[i];
        if (record.lastKnownVisibleOrder) {
            result.append(std::move(record));
        } else if (record.displayPosition) {
            const QString &display = record.displayPosition->displayIdentifier;
            // A display's records usually come together, so the previous group is tried before hashing.
            if (lastGroup < 0 || groups.at(lastGroup).displayIdentifier != display) {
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
        if (result.size() + qsizetype(group.members.size()) <= maximumRecordCount) {
            for (qsizetype index : group.members) {
                result.append(std::move(records[index]));
            }
        }
    }

    sortNewestFirst(records, unplaced);
    const qsizetype room = std::max<qsizetype>(0, maximumRecordCount - result.size());
    const qsizetype taken = std::min({room, maximumUnplacedRecordCount, qsizetype(unplaced.size())});
    for (qsizetype i = 0; i < taken; ++i) {
        result.append(std::move(records[unplaced[i]]));
    }
    return result;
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
    // Records carried over share their texts with the originals, so equal data is checked before the characters.
    const auto sameText = [](const QString &x, const QString &y) {
        return (x.constData() == y.constData() && x.size() == y.size()) || x == y;
    };
    const auto sameExceptLastSeen = [&sameText](const AXOverlayRecordSnapshot &x, const AXOverlayRecordSnapshot &y) {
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

} // namespace QuilletKit::PreviousLoader::DesktopRecordRetention
