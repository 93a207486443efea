/*
 * Benchmarks two stages of the Mission Control strip path under a QCoreApplication. The first has
 * the identity tracker match a reading of 4096 buttons against the same buttons in reverse order,
 * flipping the direction each iteration so every call faces a full reordering. The second runs one
 * overlay refresh on a simulated desktop of 4 displays with 16 desktops each. The frame service's
 * snapshot and identity callbacks are flushed through a virtual scheduler, then passed to the
 * store's observation and to the projector. A tree read once up front can replace live reads,
 * which keeps the simulated desktop's own cost out of the timing.
 */
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/DesktopState/DesktopStateFileManager.h"
#include "QuilletKit/DesktopState/ObservedDesktopStripState.h"
#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"
#include "QuilletKit/MissionControl/AccessibilityMissionControlThumbnailFrameService.h"
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/MissionControl/MissionControlStripIdentityDiagnosticsTracker.h"
#include "QuilletKit/Runtime/DesktopStripOverlayProjector.h"
#include "QuilletKit/System/SystemDockAccessibilityAPI.h"

#include "PlatformHost/SimulatedDesktop.h"
#include "Support/TestElements.h"
#include "Support/VirtualBackgroundExecutor.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace QuilletKit;

namespace {

// Hands out one tree read beforehand, so that the simulated desktop's own work is left out.
class PrereadReader final
    : public MissionControlAccessibilitySnapshotReading
    , public MissionControlAccessibilityRawSnapshotReading
{
public:
    explicit PrereadReader(MissionControlRawAccessibilityNode tree)
        : m_tree(std::move(tree))
    {}
    // The plain node is derived again from the stored raw tree on each call, so that reduction
    // stays inside each refresh.
    std::optional<MissionControlAccessibilityNode> snapshot() const override { return m_tree.accessibilityNode(); }
    // Returns the stored tree by value; the member itself is never modified after construction.
    std::optional<MissionControlRawAccessibilityNode> rawSnapshot() const override { return m_tree; }

private:
    MissionControlRawAccessibilityNode m_tree;
};

// Element, hash text, title and frame all come from one id, so a reversed list holds the same
// buttons in the opposite order. For example, with count 3 and reversed, slot 0 gets id 2, element
// 0x100002, title "Desktop 3" and x 300.
QList<MissionControlStripIdentityCandidate> buttons(int count, bool reversed)
{
    QList<MissionControlStripIdentityCandidate> slots;
    slots.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int id = reversed ? count - 1 - i : i;
        MissionControlStripIdentityCandidate slot;
        slot.element = TestSupport::testElement(0x100000 + quint64(id));
        slot.elementHashText = slot.element.hashText();
        slot.title = QStringLiteral("Desktop %1").arg(id + 1);
        // The frame follows the id, not the list position, so a button keeps its frame when the
        // list is reversed.
        slot.frame = QRectF(150.0 * id, 840, 140, 90);
        slots.append(slot);
    }
    return slots;
}

// One recording against a previous reading of the same 4096 buttons in the opposite order.
void trackerOver4096Slots(benchmark::State &state)
{
    const QList<MissionControlStripIdentityCandidate> forward = buttons(4096, false);
    const QList<MissionControlStripIdentityCandidate> backward = buttons(4096, true);
    MissionControlStripIdentityDiagnosticsTracker tracker;
    // Seeding with the forward order means the very first timed call already has a previous
    // reading to compare against.
    tracker.record(forward, {});
    bool flip = true;
    for (auto _ : state) {
        // Each call records the opposite order of the call before it, so every timed call is a
        // complete reversal.
        auto result = tracker.record(flip ? backward : forward, {});
        // An empty index map means this reading was not related to the previous one, which would
        // time a different path, so the run is marked failed.
        if (!result.currentToPreviousIndexMap) {
            state.SkipWithError("the reordered strip was not matched");
        }
        benchmark::DoNotOptimize(result);
        flip = !flip;
    }
    // Items are buttons, not calls: each iteration handles 4096 of them.
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(trackerOver4096Slots)->Unit(benchmark::kMillisecond);

// What one overlay refresh does with a strip reading: the frame service's snapshot and identity lines, the
// observation, the store's reconciliation and the projection, for Mission Control on 4 displays of 16 desktops on the
// simulated desktop. `state.range(0)`: 0 replays a tree read beforehand and keeps the store's file in memory, 1 the
// same with a real state file in a temporary folder, 2 reads the simulated desktop live (its own work included).
void snapshotToProjection4x16(benchmark::State &state)
{
    PlatformHost::GeneratorOptions options;
    options.displays = 4;
    options.desktopsPerDisplay = 16;
    options.windowsPerDesktop = 3;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(options));
    // Mission Control is opened before any read, so every mode reads from the same open state.
    desktop.openMissionControl();
    const auto liveReader = std::make_shared<DockMissionControlAccessibilitySnapshotReader>(
        std::make_shared<SystemDockAccessibilityAPI>(desktop), desktop.operatingSystemMajorVersion());
    std::shared_ptr<const MissionControlAccessibilitySnapshotReading> reader = liveReader;
    // Modes 0 and 1 read the live tree once here and replay it. Mode 2 keeps the live reader, so
    // each iteration pays for the simulated desktop's read.
    if (state.range(0) != 2) {
        const std::optional<MissionControlRawAccessibilityNode> tree = liveReader->rawSnapshot();
        if (!tree) {
            state.SkipWithError("Mission Control could not be read");
            return;
        }
        reader = std::make_shared<PrereadReader>(*tree);
    }

    TestSupport::VirtualScheduler scheduler;
    TestSupport::VirtualBackgroundExecutor executor(scheduler, Concurrency::Duration::zero());
    AccessibilityMissionControlThumbnailFrameService service(reader, ActiveDesktopReader::create_null({}, QString()),
                                                             26, executor);

    QTemporaryDir folder;
    // Mode 0 pairs this path with the null file manager. Modes 1 and 2 use the system one, so
    // their state file lives in the temporary folder.
    AppDesktopStateStore store(folder.filePath(QStringLiteral("quillet.json")),
                               state.range(0) == 0
                                   ? std::shared_ptr<DesktopStateFileManager>(DesktopStateFileManager::create_null())
                                   : DesktopStateFileManager::createSystem());
    const DesktopStripOverlayProjector projector;

    for (auto _ : state) {
        std::optional<MissionControlStripSnapshot> snapshot;
        QStringList identityLines;
        // Both results arrive through callbacks. Until the scheduler runs, `snapshot` and
        // `identityLines` can still be empty.
        service.currentStripSnapshot(
            [&snapshot](std::optional<MissionControlStripSnapshot> value) { snapshot = value; });
        service.currentLiveDesktopStripIdentityDiagnostics(
            [&identityLines](QStringList lines) { identityLines = lines; });
        // Runs every task queued on the virtual scheduler, so the callbacks above have fired
        // before the snapshot is checked.
        scheduler.runUntilIdle();
        if (!snapshot) {
            state.SkipWithError("no snapshot");
            break;
        }
        // These hashes are rebuilt from the snapshot's pairs on every iteration, so the conversion
        // counts toward the timing.
        const QHash<QString, QString> displayIdentifiersByHash(snapshot->displayIdentifiersByHash.cbegin(),
                                                               snapshot->displayIdentifiersByHash.cend());
        const QHash<QString, QString> displayNames(snapshot->displayNames.cbegin(), snapshot->displayNames.cend());
        store.observeObservedStrip(ObservedDesktopStripState::observingAXHashes(
            snapshot->desktopHashes, identityLines, displayIdentifiersByHash, displayNames));
        QList<DesktopIdentity> identities;
        // One identity per slot, in slot order. A slot without hash text gets an empty identity
        // rather than being skipped, which keeps the list aligned with the slots.
        for (const MissionControlStripSlot &slot : std::as_const(snapshot->slots)) {
            identities.append(DesktopIdentity(slot.axHashText.value_or(QString())));
        }
        const QList<OverlayDesktop> desktops = projector.project(*snapshot, identities, store.stateSnapshot());
        // 4 displays × 16 desktops = 64 thumbnails, so any other count means a desktop was lost or
        // added in the projection.
        if (desktops.size() != 64) {
            state.SkipWithError("the projection did not yield one desktop per thumbnail");
        }
        benchmark::DoNotOptimize(desktops);
    }
}
// Each Arg selects one of the three modes described above the function.
BENCHMARK(snapshotToProjection4x16)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object exists before any benchmark runs, so the Qt objects the benchmarks
    // create have one to work with.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
