/*
 * Times DockMissionControlAccessibilitySnapshotReader on two large Mission Control trees. One is
 * generated by TestSupport and served from a stubbed accessibility API built by create_null. The
 * other is served by a PlatformHost simulated desktop through SystemDockAccessibilityAPI. Each
 * raw-snapshot benchmark takes one snapshot first, records its flattened node count as a counter
 * and requires 32 desktop hashes, 2 displays × 16, before timing.
 */
#include "PlatformHost/Scenario.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "QuilletKit/System/SystemDockAccessibilityAPI.h"
#include "Support/MissionControlTrees.h"

#include <benchmark/benchmark.h>

using namespace QuilletKit;

namespace {

// Two displays of 16 desktops each, busy with windows: about 10,000 elements, served from memory, so that the
// figure is the reader's own work (plus the in-memory lookups), not another process's answers.
DockMissionControlAccessibilitySnapshotReader largeTreeReader()
{
    // The tree is generated for 2 displays of 16 desktops, matching the screens and the 32 hashes
    // checked later.
    const auto tree = TestSupport::MissionControlTrees::generatedTree(2, 16, 103);
    QList<IdentifiedScreen> screens;
    for (int d = 0; d < 2; ++d) {
        // Screens sit side by side, with display 1 starting at x = 1512. The identifier ends in
        // the display number padded to twelve digits.
        screens.append({QStringLiteral("00000000-0000-0000-0000-%1").arg(d, 12, 10, QLatin1Char('0')),
                        QRectF(d * 1512.0, 0, 1512, 982), QString()});
    }
    StubbedDockAccessibilityAPI::Configuration configuration;
    // Only one attribute reading is configured. It is built with 982, the same value as the
    // screens' height.
    configuration.attributeReadings = QList<StubbedDockAccessibilityAPI::AttributeReading>{
        TestSupport::MissionControlTrees::accessibilityReading(tree, 982)};
    configuration.displays = screens;
    return DockMissionControlAccessibilitySnapshotReader::create_null(configuration);
}

void rawSnapshotOfLargeTree(benchmark::State &state)
{
    const auto reader = largeTreeReader();
    const auto first = reader.rawSnapshot();
    // The node count is reported beside the timing, so runs on differently sized trees can be
    // compared.
    state.counters["nodes"] = MissionControlThumbnailInspection::flattenedNodeCount(first->accessibilityNode());
    if (MissionControlThumbnailInspection::desktopHashes(*first).size() != 32) {
        state.SkipWithError("the generated strip did not yield its 32 keys");
        return;
    }
    for (auto _ : state) {
        auto raw = reader.rawSnapshot();
        benchmark::DoNotOptimize(raw);
    }
}
BENCHMARK(rawSnapshotOfLargeTree)->Unit(benchmark::kMillisecond);

void dropStripsOfLargeTree(benchmark::State &state)
{
    const auto reader = largeTreeReader();
    for (auto _ : state) {
        // No hash check precedes this loop; it times nativeDropStrips on the same generated tree.
        auto strips = reader.nativeDropStrips();
        benchmark::DoNotOptimize(strips);
    }
}
BENCHMARK(dropStripsOfLargeTree)->Unit(benchmark::kMillisecond);

// The same size of tree served by the simulated desktop through the system accessibility side: two displays of 16
// desktops, the current desktops showing about 5,000 windows each.
void rawSnapshotOverSimulatedDesktop(benchmark::State &state)
{
    PlatformHost::GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 16;
    // With 4980 windows per desktop, the current desktop of each display contributes about 5,000
    // elements.
    options.windowsPerDesktop = 4980;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(options));
    // Mission Control is opened before the reader is built, so the first snapshot already sees its
    // strip.
    desktop.openMissionControl();
    // The reader is given the simulated desktop's operating-system major version along with the
    // system accessibility API.
    const DockMissionControlAccessibilitySnapshotReader reader(std::make_shared<SystemDockAccessibilityAPI>(desktop),
                                                               desktop.operatingSystemMajorVersion());
    const auto first = reader.rawSnapshot();
    state.counters["nodes"] = MissionControlThumbnailInspection::flattenedNodeCount(first->accessibilityNode());
    if (MissionControlThumbnailInspection::desktopHashes(*first).size() != 32) {
        state.SkipWithError("the simulated strip did not yield its 32 keys");
        return;
    }
    for (auto _ : state) {
        auto raw = reader.rawSnapshot();
        benchmark::DoNotOptimize(raw);
    }
}
BENCHMARK(rawSnapshotOverSimulatedDesktop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
