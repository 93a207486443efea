/*
 * Reads Mission Control's desktop strip from another process's accessibility tree and hands the
 * results back asynchronously. Each public operation wraps one synchronous method of the private
 * Readings class in runInBackground, which hands it to the background executor together with the
 * completion. Readings prefers a raw reader, present when the snapshot reader also implements the
 * raw interface. It pairs the selected thumbnails with raw candidates to give each slot an
 * identity key, and it records each complete reading in a shared identity tracker. Without a raw
 * reader, slots carry no keys. A strip reading that fails, or has no keys, resets the tracker with
 * its reason.
 */
#include "QuilletKit/MissionControl/AccessibilityMissionControlThumbnailFrameService.h"

#include "QuilletKit/MissionControl/MissionControlDiagnosticText.h"
#include "QuilletKit/MissionControl/MissionControlStripIdentityDiagnosticsTracker.h"
#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Platform/ScreenGeometry.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace QuilletKit {

namespace Inspection = MissionControlThumbnailInspection;
namespace Text = MissionControlDiagnosticText;

namespace {

// The reasons the tracker is reset with when a reading yields no identities; attributeDiagnostics
// also answers the first on its own. The last is reported to the degradation boundary.
const QString rawReaderUnavailable = QStringLiteral("raw-reader=unavailable");
const QString stripRowUnavailable = QStringLiteral("strip=row-unavailable");
const QString inventoryIncomplete = QStringLiteral("AX inventory incomplete; no snapshot published");

// At most six candidates are sampled in the summary and forty strip nodes in the attribute
// evidence. The summary still states the full candidate count, and the strip evidence says
// truncated=true when nodes are dropped.
constexpr int summarySampleLimit = 6;
constexpr int stripEvidenceLimit = 40;

// The number truncated toward zero, printed without a narrowing that could overflow.
QString truncatedText(double value)
{
    // Example: trunc turns -2.7 into -2 and 3.9 into 3 before printing.
    return ScreenGeometry::roundedText(std::trunc(value));
}

// Origin x and y, width and height, each truncated toward zero.
QString truncatedFrameText(const QRectF &frame)
{
    // Width and height are printed as absolute values, so negative extents print as positive.
    return truncatedText(frame.x()) + QLatin1Char(',') + truncatedText(frame.y()) + QLatin1Char(',') +
           truncatedText(std::abs(frame.width())) + QLatin1Char(',') + truncatedText(std::abs(frame.height()));
}

bool isStripIdentifier(const std::optional<QString> &identifier)
{
    // An absent identifier never matches, since an empty optional compares unequal to any string.
    return identifier == QLatin1String("mc.spaces") || identifier == QLatin1String("mc.spaces.list");
}

} // namespace

// The synchronous readings behind every operation. Immutable but for the identity tracker, which locks; so one
// instance serves any number of overlapping background readings.
class AccessibilityMissionControlThumbnailFrameService::Readings
{
public:
    Readings(std::shared_ptr<const MissionControlAccessibilitySnapshotReading> snapshotReader,
             ActiveDesktopReader spaceReader, int operatingSystemMajorVersion)
        : snapshotReader(std::move(snapshotReader))
        , rawReader(dynamic_cast<const MissionControlAccessibilityRawSnapshotReading *>(this->snapshotReader.get()))
        // Only version 27 draws full-screen placeholders in the strip; later versions are not assumed to.
        , diagnostics(std::move(spaceReader), operatingSystemMajorVersion == 27)
    {
        Q_ASSERT(this->snapshotReader);
    }

    std::optional<MissionControlStripSnapshot> stripSnapshot() const;
    MissionControlThumbnailFrameResult frames(int expectedDesktopCount) const;
    // The snapshot when it found the strip row.
    std::optional<MissionControlStripSnapshot> liveStrip() const;
    QStringList stripMetadata() const;
    MissionControlStripVisibility stripVisibility() const;
    MissionControlVisibility visibility() const;

    QStringList summary(int expectedDesktopCount) const;
    QStringList treeDiagnostics() const;
    QStringList attributeDiagnostics() const;

    const Degradation::Boundary boundary{QStringLiteral("AccessibilityMissionControlThumbnailFrameService")};
    const std::shared_ptr<const MissionControlAccessibilitySnapshotReading> snapshotReader;
    const MissionControlAccessibilityRawSnapshotReading *const rawReader;
    const MissionControlThumbnailDiagnostics diagnostics;
    // The only mutable state: a const shared pointer to a non-const tracker, so the const reading
    // methods can still reset it and record into it.
    const std::shared_ptr<MissionControlStripIdentityDiagnosticsTracker> tracker =
        std::make_shared<MissionControlStripIdentityDiagnosticsTracker>();

private:
    std::optional<MissionControlStripSnapshot> rawStripSnapshot() const;
    std::optional<MissionControlStripSnapshot> plainStripSnapshot() const;
    std::optional<StripSnapshotInspection> plainInspection() const;
};

std::optional<MissionControlStripSnapshot>
AccessibilityMissionControlThumbnailFrameService::Readings::stripSnapshot() const
{
    // Raw reading when available; otherwise the plain one, whose slots carry no identity keys and
    // never feed the tracker.
    return rawReader ? rawStripSnapshot() : plainStripSnapshot();
}

std::optional<MissionControlStripSnapshot>
AccessibilityMissionControlThumbnailFrameService::Readings::rawStripSnapshot() const
{
    // Every early return below resets the tracker with its reason, so identity diagnostics never
    // go on showing an earlier reading's tracking after a failure.
    const std::optional<MissionControlRawAccessibilityNode> raw = rawReader->rawSnapshot();
    if (!raw) {
        tracker->reset({rawReaderUnavailable});
        return std::nullopt;
    }
    const QStringList inventoryLines = Inspection::inventoryReadDiagnostics(*raw);
    const QList<std::optional<QString>> keys = Inspection::desktopHashes(*raw);
    // No inventory keys counts as an incomplete inventory: reported, and nothing is published.
    if (keys.isEmpty()) {
        boundary.report(inventoryIncomplete);
        tracker->reset({inventoryLines.join(QLatin1Char('\n'))});
        return std::nullopt;
    }
    // The plain tree is derived from this same raw reading, so the selected thumbnails and the raw
    // candidates describe one moment of the tree.
    const MissionControlAccessibilityNode plain = raw->accessibilityNode();
    const std::optional<StripSnapshotInspection> inspection = Inspection::inspectCurrentStripSnapshot(plain);
    if (!inspection) {
        tracker->reset({stripRowUnavailable});
        return std::nullopt;
    }

    // Each selected thumbnail is paired with the raw candidate at the same place in the tree: a path names one node,
    // where two sorted lists could disagree on thumbnails that tie in the strip order.
    const QList<ThumbnailCandidate> rawCandidates = Inspection::extractDesktopFrameCandidates(*raw);
    // Holds pointers into rawCandidates, which stays alive for every use below. When two
    // candidates share a path key, the later one is kept.
    QHash<QString, const ThumbnailCandidate *> rawByPath;
    rawByPath.reserve(rawCandidates.size());
    for (const ThumbnailCandidate &candidate : rawCandidates) {
        rawByPath.insert(Inspection::pathKey(candidate.path), &candidate);
    }
    QList<const ThumbnailCandidate *> paired;
    paired.reserve(inspection->selectedCandidates.size());
    for (const ThumbnailCandidate &selected : inspection->selectedCandidates) {
        // A selected thumbnail without a raw counterpart is skipped here; the size check below
        // then rejects the whole reading.
        if (const ThumbnailCandidate *candidate = rawByPath.value(Inspection::pathKey(selected.path))) {
            paired.append(candidate);
        }
    }

    QList<std::optional<QString>> slotKeys;
    slotKeys.reserve(paired.size());
    for (const ThumbnailCandidate *candidate : std::as_const(paired)) {
        // A slot has a key only when its raw candidate has an element hash; identityKey builds the
        // key from the display identifier and that hash text.
        slotKeys.append(candidate->elementHashText ? std::optional(Inspection::identityKey(candidate->displayIdentifier,
                                                                                           *candidate->elementHashText))
                                                   : std::nullopt);
    }
    // De-duplication can merge two thumbnails of one display that share an integer frame, leaving fewer slots than
    // identity keys. Published anyway, the store would number its desktops by the keys while the overlay draws the
    // slots, and stored orders would drift away from the thumbnails they describe: publish nothing instead.
    const auto keySet = [](const QList<std::optional<QString>> &list) {
        QSet<QString> set;
        for (const std::optional<QString> &key : list) {
            // A missing key never equals a real one, which is never empty.
            set.insert(key.value_or(QString()));
        }
        return set;
    };
    // Comparing sets ignores order, since slots follow the strip and keys follow the inventory;
    // the sizes are compared separately because a set also hides duplicates. Example: slots [A, B]
    // against keys [B, A] pass; [A, A] against [A, B] fail on the sets; three slots against two
    // keys fail on the sizes.
    if (paired.size() != inspection->selectedCandidates.size() || slotKeys.size() != keys.size() ||
        keySet(slotKeys) != keySet(keys)) {
        boundary.report(inventoryIncomplete);
        // The reset line gives both counts, so identity diagnostics show how far slots and
        // identities diverged.
        tracker->reset({QStringLiteral("strip=identity-mismatch slots=%1 identities=%2")
                            .arg(inspection->selectedCandidates.size())
                            .arg(keys.size())});
        return std::nullopt;
    }

    QList<MissionControlStripIdentityCandidate> identityCandidates;
    identityCandidates.reserve(paired.size());
    for (const ThumbnailCandidate *candidate : std::as_const(paired)) {
        identityCandidates.append({candidate->element, candidate->title, candidate->axIdentifier,
                                   candidate->elementHashText, candidate->frame});
    }
    // Recorded only after every check passed, so the tracker compares complete, consistent
    // readings. Its result supplies the topology hint and the map from current to previous
    // indices.
    const MissionControlStripIdentityTrackingResult tracking = tracker->record(identityCandidates, inventoryLines);

    QList<MissionControlStripSlot> slots;
    slots.reserve(paired.size());
    QMap<QString, QString> displayIdentifiersByHash;
    // paired now has exactly as many entries as selectedCandidates, in the same order, so index i
    // names the same thumbnail in both. Title, frame and visibility come from the plain selection,
    // the key from its raw pair.
    for (qsizetype i = 0; i < paired.size(); ++i) {
        const ThumbnailCandidate &selected = inspection->selectedCandidates.at(i);
        // Visibility is judged against the plain tree the selection came from.
        slots.append({selected.title, slotKeys.at(i), selected.frame, Inspection::isFullyVisible(selected, plain)});
        // Only slots with both a key and a display identifier enter the map; a repeated key keeps
        // the later display.
        if (slotKeys.at(i) && paired.at(i)->displayIdentifier) {
            displayIdentifiersByHash.insert(*slotKeys.at(i), *paired.at(i)->displayIdentifier);
        }
    }
    // An empty selection still yields a snapshot, marked as having no row, and the live operations
    // and frames treat it as unavailable.
    const bool rowFound = !inspection->selectedCandidates.isEmpty();
    // The keys in slot order: the same keys as the inventory's, numbered as the overlay draws them.
    return MissionControlStripSnapshot(std::move(slots), int(inspection->deduplicatedFrames.size()), rowFound,
                                       tracking.topologyMutationHint, tracking.currentToPreviousIndexMap,
                                       std::move(slotKeys), std::move(displayIdentifiersByHash), raw->displayNames);
}

std::optional<MissionControlStripSnapshot>
AccessibilityMissionControlThumbnailFrameService::Readings::plainStripSnapshot() const
{
    const std::optional<StripSnapshotInspection> inspection = plainInspection();
    // Reset whatever the outcome: the plain path never tracks identity, so the tracker states why.
    tracker->reset({rawReaderUnavailable});
    if (!inspection) {
        return std::nullopt;
    }
    QList<MissionControlStripSlot> slots;
    slots.reserve(inspection->selectedCandidates.size());
    for (const ThumbnailCandidate &candidate : inspection->selectedCandidates) {
        // Without raw candidates there are no keys, and every slot counts as fully visible.
        slots.append({candidate.title, std::nullopt, candidate.frame, true});
    }
    // One empty key per slot keeps the key list as long as the slot list.
    QList<std::optional<QString>> keys(slots.size());
    const bool rowFound = !slots.isEmpty();
    // No topology hint and no index map: nothing was tracked.
    return MissionControlStripSnapshot(std::move(slots), int(inspection->deduplicatedFrames.size()), rowFound,
                                       std::nullopt, std::nullopt, std::move(keys));
}

std::optional<StripSnapshotInspection>
AccessibilityMissionControlThumbnailFrameService::Readings::plainInspection() const
{
    return Inspection::inspectCurrentStripSnapshot(snapshotReader->snapshot());
}

MissionControlThumbnailFrameResult
AccessibilityMissionControlThumbnailFrameService::Readings::frames(int expectedDesktopCount) const
{
    const std::optional<MissionControlStripSnapshot> snapshot = stripSnapshot();
    // Frames are given only when a row was found and it holds exactly the expected number of
    // slots. Example: with 4 desktops expected, a strip of 3 or 5 thumbnails, or no row, gives the
    // unavailable result and a boundary report.
    if (snapshot && snapshot->rowFound && snapshot->slots.size() == expectedDesktopCount) {
        return MissionControlThumbnailFrameResult::fromFrames(snapshot->frames());
    }
    boundary.report(QStringLiteral("Mission Control thumbnail frame count does not match desktop count"));
    return MissionControlThumbnailFrameResult::unavailable(
        QStringLiteral("Overlay unavailable until exact Mission Control thumbnail frames can be read."));
}

std::optional<MissionControlStripSnapshot> AccessibilityMissionControlThumbnailFrameService::Readings::liveStrip() const
{
    // A snapshot without a row is dropped, so the live operations answer none rather than an empty
    // strip.
    std::optional<MissionControlStripSnapshot> snapshot = stripSnapshot();
    if (!snapshot || !snapshot->rowFound) {
        return std::nullopt;
    }
    return snapshot;
}

QStringList AccessibilityMissionControlThumbnailFrameService::Readings::stripMetadata() const
{
    // Reads the plain tree even when a raw reader exists, and leaves the tracker alone.
    const std::optional<StripSnapshotInspection> inspection = plainInspection();
    if (!inspection) {
        return {QStringLiteral("snapshot=unavailable")};
    }
    // With a tree but no selected row, the count of deduplicated frames stands in for slot lines.
    if (inspection->selectedCandidates.isEmpty()) {
        return {QStringLiteral("snapshot=available"), QStringLiteral("row=none"),
                QStringLiteral("candidates=") + QString::number(inspection->deduplicatedFrames.size())};
    }
    QStringList lines;
    for (qsizetype i = 0; i < inspection->selectedCandidates.size(); ++i) {
        const ThumbnailCandidate &candidate = inspection->selectedCandidates.at(i);
        // Slot numbers follow the selection order, the order the strip's slots take.
        lines.append(QStringLiteral("slot=") + QString::number(i) + QStringLiteral(" x=") +
                     ScreenGeometry::roundedText(ScreenGeometry::minX(candidate.frame)) + QStringLiteral(" w=") +
                     ScreenGeometry::roundedText(std::abs(candidate.frame.width())) + QStringLiteral(" role=") +
                     Text::orNil(candidate.role) + QStringLiteral(" selected=") + Text::truth(candidate.isSelected) +
                     QStringLiteral(" title=") + Text::orNil(candidate.title));
    }
    return lines;
}

MissionControlStripVisibility AccessibilityMissionControlThumbnailFrameService::Readings::stripVisibility() const
{
    const std::optional<StripSnapshotInspection> inspection = plainInspection();
    // Visible only when the row has at least one selected thumbnail.
    return inspection && !inspection->selectedCandidates.isEmpty() ? MissionControlStripVisibility::visible
                                                                   : MissionControlStripVisibility::hidden;
}

MissionControlVisibility AccessibilityMissionControlThumbnailFrameService::Readings::visibility() const
{
    // Answered from its own reading and only by the presence of a Mission Control root, so it does
    // not depend on finding a strip row.
    const std::optional<MissionControlAccessibilityNode> tree = snapshotReader->snapshot();
    return tree && Inspection::hasMissionControlRoot(*tree) ? MissionControlVisibility::visible
                                                            : MissionControlVisibility::hidden;
}

QStringList AccessibilityMissionControlThumbnailFrameService::Readings::summary(int expectedDesktopCount) const
{
    // Unlike the other readings, the summary routes a missing snapshot through the boundary with
    // its own message before answering the single unavailable line.
    const std::optional<MissionControlAccessibilityNode> tree = boundary.require(
        snapshotReader->snapshot(), QStringLiteral("Mission Control accessibility snapshot is unavailable"));
    const std::optional<StripSnapshotInspection> inspection =
        tree ? Inspection::inspectCurrentStripSnapshot(tree) : std::nullopt;
    if (!inspection) {
        return {QStringLiteral("Mission Control accessibility snapshot: unavailable")};
    }
    const qsizetype selectedCount = inspection->selectedCandidates.size();
    QStringList lines{
        QStringLiteral("Mission Control accessibility snapshot: available"),
        QStringLiteral("Thumbnail candidates before deduplication: ") +
            QString::number(inspection->allCandidates.size()),
        QStringLiteral("Thumbnail frames after deduplication: ") +
            QString::number(inspection->deduplicatedFrames.size()),
        QStringLiteral("Top-row selection matched expected count: ") +
            (selectedCount == expectedDesktopCount ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("Thumbnail frames after row selection: ") + QString::number(selectedCount),
        QStringLiteral("Expected desktop count: ") + QString::number(expectedDesktopCount),
    };
    for (const ThumbnailCandidate &candidate :
         inspection->allCandidates.first(std::min<qsizetype>(inspection->allCandidates.size(), summarySampleLimit))) {
        lines.append(QStringLiteral("Thumbnail sample: ") + Text::orNil(candidate.role) + QStringLiteral(" title=") +
                     Text::orNil(candidate.title) + QStringLiteral(" frame=") + truncatedFrameText(candidate.frame));
    }
    for (qsizetype i = 0; i < inspection->deduplicatedFrames.size(); ++i) {
        // Frames are numbered from 1 in this summary, unlike the 0-based slots of stripMetadata.
        lines.append(QStringLiteral("Deduplicated frame ") + QString::number(i + 1) + QStringLiteral(": ") +
                     truncatedFrameText(inspection->deduplicatedFrames.at(i)));
    }
    for (qsizetype i = 0; i < selectedCount; ++i) {
        lines.append(QStringLiteral("Selected row frame ") + QString::number(i + 1) + QStringLiteral(": ") +
                     truncatedFrameText(inspection->selectedCandidates.at(i).frame));
    }
    return lines;
}

QStringList AccessibilityMissionControlThumbnailFrameService::Readings::treeDiagnostics() const
{
    const std::optional<StripSnapshotInspection> inspection = plainInspection();
    if (!inspection) {
        return {QStringLiteral("snapshot=unavailable")};
    }
    // Tree lines first, then the band above the strip, both from one plain inspection.
    return diagnostics.stripTreeDiagnostics(*inspection) + diagnostics.upperBandDiagnostics(inspection->root);
}

QStringList AccessibilityMissionControlThumbnailFrameService::Readings::attributeDiagnostics() const
{
    // Attribute texts exist only on raw nodes; without a raw reader, or when it reads nothing, the
    // single unavailable line is answered.
    const std::optional<MissionControlRawAccessibilityNode> raw = rawReader ? rawReader->rawSnapshot() : std::nullopt;
    if (!raw) {
        return {rawReaderUnavailable};
    }
    QList<ThumbnailCandidate> candidates = Inspection::extractDesktopFrameCandidates(*raw);
    // stable_sort keeps tree order among candidates the comparator ranks equal, so slot numbers
    // repeat between readings of an unchanged tree.
    std::stable_sort(candidates.begin(), candidates.end(), Inspection::sortCandidatesByFrame);

    QStringList lines;
    if (candidates.isEmpty()) {
        lines.append(QStringLiteral("strip-candidates=none"));
    }

    // The strip node, the strip list and their direct children.
    QStringList evidence;
    // The lambda receives itself as `self` because a lambda cannot name itself. A node is printed
    // when it or its parent is a strip node, and an absent attribute prints as unavailable.
    const auto appendStripEvidence = [&evidence](const auto &self, const MissionControlRawAccessibilityNode &node,
                                                 const std::optional<QString> &parent) -> void {
        if (isStripIdentifier(node.identifier) || isStripIdentifier(parent)) {
            QStringList attributes;
            for (const char *name : {"AXEnabled", "AXHidden", "AXVisible", "AXSelected", "AXValue"}) {
                const QString key = QLatin1String(name);
                attributes.append(key + QLatin1Char('=') +
                                  node.attributeTexts.value(key, QStringLiteral("unavailable")));
            }
            const QString unavailable = QStringLiteral("unavailable");
            evidence.append(QStringLiteral("id=") + node.identifier.value_or(unavailable) + QStringLiteral(" role=") +
                            node.role.value_or(unavailable) + QStringLiteral(" frame=") +
                            (node.frame ? ScreenGeometry::rectDescription(*node.frame) : unavailable) +
                            QLatin1Char(' ') + attributes.join(QLatin1Char(',')));
        }
        for (const MissionControlRawAccessibilityNode &child : node.children) {
            // The node's identifier is passed as its children's parent, which is how direct
            // children of the strip nodes are matched.
            self(self, child, node.identifier);
        }
    };
    appendStripEvidence(appendStripEvidence, *raw, std::nullopt);
    // All evidence is collected before the first forty are joined, so the truncated flag can tell
    // whether any were dropped.
    lines.append(QStringLiteral("[mc-strip] nodes=[") +
                 evidence.first(std::min<qsizetype>(evidence.size(), stripEvidenceLimit)).join(QLatin1String(" | ")) +
                 QStringLiteral("] truncated=") +
                 (evidence.size() > stripEvidenceLimit ? QStringLiteral("true") : QStringLiteral("false")));

    // The display groups and every node of a Space's content.
    AccessibilityPath path;
    // The child-index path is pushed before and popped after each child, so at each check it names
    // the current node for pathKey.
    const auto appendPreviewEvidence = [&lines, &path](const auto &self,
                                                       const MissionControlRawAccessibilityNode &node) -> void {
        if (node.identifier &&
            (*node.identifier == QLatin1String("mc.display") || node.identifier->contains(QLatin1String(".space.")))) {
            const QString head = QStringLiteral("preview path=") + Inspection::pathKey(path) + QStringLiteral(" id=") +
                                 *node.identifier + QStringLiteral(" hash=") + node.elementHashText;
            lines.append(head + QStringLiteral(" frame=") + Inspection::frameText(node.frame));
            for (auto it = node.attributeTexts.cbegin(); it != node.attributeTexts.cend(); ++it) {
                lines.append(head + QStringLiteral(" attr ") + it.key() + QLatin1Char('=') + it.value());
            }
        }
        for (int i = 0; i < node.children.size(); ++i) {
            path.push_back(i);
            self(self, node.children.at(i));
            path.pop_back();
        }
    };
    appendPreviewEvidence(appendPreviewEvidence, *raw);

    // Slots here number the sorted raw candidates, not the selected row, so these numbers need not
    // match those of stripMetadata.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const ThumbnailCandidate &candidate = candidates.at(i);
        const QString slot = QStringLiteral("slot=") + QString::number(i);
        lines.append(slot + QStringLiteral(" path=") + Inspection::pathKey(candidate.path) + QStringLiteral(" title=") +
                     Text::quoted(candidate.title) + QStringLiteral(" id=") + Text::quoted(candidate.axIdentifier) +
                     QStringLiteral(" hash=") + Text::orNil(candidate.elementHashText) + QStringLiteral(" frame=") +
                     Inspection::frameText(candidate.frame));
        // A candidate without attributes still gets one line, so every slot appears in the
        // attribute section.
        if (candidate.rawAttributeTexts.isEmpty()) {
            lines.append(slot + QStringLiteral(" attr <none>"));
        }
        for (auto it = candidate.rawAttributeTexts.cbegin(); it != candidate.rawAttributeTexts.cend(); ++it) {
            lines.append(slot + QStringLiteral(" attr ") + it.key() + QLatin1Char('=') + it.value());
        }
    }
    return lines;
}

AccessibilityMissionControlThumbnailFrameService::AccessibilityMissionControlThumbnailFrameService(
    std::shared_ptr<const MissionControlAccessibilitySnapshotReading> snapshotReader, ActiveDesktopReader spaceReader,
    int operatingSystemMajorVersion, Concurrency::BackgroundExecutor &executor)
    : m_readings(std::make_shared<const Readings>(std::move(snapshotReader), std::move(spaceReader),
                                                  operatingSystemMajorVersion))
    , m_executor(executor)
{}

AccessibilityMissionControlThumbnailFrameService::~AccessibilityMissionControlThumbnailFrameService() = default;

const MissionControlThumbnailDiagnostics &AccessibilityMissionControlThumbnailFrameService::thumbnailDiagnostics() const
{
    // A reference into the shared readings, valid while the service holds them.
    return m_readings->diagnostics;
}

template<typename Work, typename Completion>
void AccessibilityMissionControlThumbnailFrameService::runInBackground(Work work, Completion completion)
{
    // The work holds the readings, never the service: a reading that outlives the service completes harmlessly and
    // its value is dropped.
    m_executor.run(
        std::weak_ptr<char>(m_lifetime), [readings = m_readings, work = std::move(work)] { return work(*readings); },
        std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentStripSnapshot(
    std::function<void(std::optional<MissionControlStripSnapshot>)> completion)
{
    runInBackground([](const Readings &readings) { return readings.stripSnapshot(); }, std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentFrames(
    int expectedDesktopCount, std::function<void(MissionControlThumbnailFrameResult)> completion)
{
    // The expected count is captured by value, so the caller's value at the time of the call is
    // the one compared.
    runInBackground([expectedDesktopCount](const Readings &readings) { return readings.frames(expectedDesktopCount); },
                    std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentLiveDesktopCount(
    std::function<void(std::optional<int>)> completion)
{
    runInBackground(
        [](const Readings &readings) -> std::optional<int> {
            const std::optional<MissionControlStripSnapshot> snapshot = readings.liveStrip();
            // The live count is the number of slots in a strip whose row was found.
            return snapshot ? std::optional(int(snapshot->slots.size())) : std::nullopt;
        },
        std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentLiveDesktopStrip(
    std::function<void(std::optional<QList<MissionControlStripSlot>>)> completion)
{
    runInBackground(
        [](const Readings &readings) -> std::optional<QList<MissionControlStripSlot>> {
            const std::optional<MissionControlStripSnapshot> snapshot = readings.liveStrip();
            return snapshot ? std::optional(snapshot->slots) : std::nullopt;
        },
        std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentLiveDesktopStripFrames(
    std::function<void(std::optional<QList<QRectF>>)> completion)
{
    runInBackground(
        [](const Readings &readings) -> std::optional<QList<QRectF>> {
            const std::optional<MissionControlStripSnapshot> snapshot = readings.liveStrip();
            return snapshot ? std::optional(snapshot->frames()) : std::nullopt;
        },
        std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentLiveDesktopStripMetadata(
    std::function<void(QStringList)> completion)
{
    runInBackground([](const Readings &readings) { return readings.stripMetadata(); }, std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentStripVisibility(
    std::function<void(MissionControlStripVisibility)> completion)
{
    runInBackground([](const Readings &readings) { return readings.stripVisibility(); }, std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentVisibility(
    std::function<void(MissionControlVisibility)> completion)
{
    runInBackground([](const Readings &readings) { return readings.visibility(); }, std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentDebugSnapshot(
    std::function<void(std::shared_ptr<const MissionControlDebugOverlaySnapshot>)> completion)
{
    // No reading, but still answered on a later turn like every other operation.
    runInBackground([](const Readings &) { return std::shared_ptr<const MissionControlDebugOverlaySnapshot>(); },
                    std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::diagnosticsSummary(int expectedDesktopCount,
                                                                          std::function<void(QStringList)> completion)
{
    runInBackground([expectedDesktopCount](const Readings &readings) { return readings.summary(expectedDesktopCount); },
                    std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentLiveDesktopStripTreeDiagnostics(
    std::function<void(QStringList)> completion)
{
    runInBackground([](const Readings &readings) { return readings.treeDiagnostics(); }, std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentLiveDesktopStripAttributeDiagnostics(
    std::function<void(QStringList)> completion)
{
    runInBackground([](const Readings &readings) { return readings.attributeDiagnostics(); }, std::move(completion));
}

void AccessibilityMissionControlThumbnailFrameService::currentLiveDesktopStripIdentityDiagnostics(
    std::function<void(QStringList)> completion)
{
    // Performs no reading: answers the tracker's latest lines, set by the last reading that built
    // a strip snapshot (a snapshot, frames or live-strip request), so it describes that reading
    // rather than the current tree.
    runInBackground([](const Readings &readings) { return readings.tracker->latest(); }, std::move(completion));
}

} // namespace QuilletKit
