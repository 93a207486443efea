/*
 * Times three operations on one generated Mission Control tree of two displays with 16 desktops
 * each: inspecting the strip in the plain tree, extracting desktop hashes from the raw tree, and
 * reducing the raw tree to the plain one. The tree is built once in a function-local static and
 * shared by all three, so generation never counts toward a measurement.
 */
#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "Support/MissionControlTrees.h"

#include <benchmark/benchmark.h>

using namespace QuilletKit;
namespace Inspection = QuilletKit::MissionControlThumbnailInspection;

namespace {

// Two displays of 16 desktops each, busy with windows: about 20,000 nodes in all.
const MissionControlRawAccessibilityNode &largeTree()
{
    // Built on the first call only. The later calls return the same object.
    static const MissionControlRawAccessibilityNode tree = TestSupport::MissionControlTrees::generatedTree(2, 16, 208);
    return tree;
}

void inspectPlainTree(benchmark::State &state)
{
    const std::optional<MissionControlAccessibilityNode> plain = largeTree().accessibilityNode();
    // The node count is reported next to the timing, so results can be compared against tree size.
    state.counters["nodes"] = Inspection::flattenedNodeCount(*plain);
    for (auto _ : state) {
        auto inspection = Inspection::inspectCurrentStripSnapshot(plain);
        benchmark::DoNotOptimize(inspection);
    }
}
BENCHMARK(inspectPlainTree)->Unit(benchmark::kMillisecond);

void identityKeysOfRawTree(benchmark::State &state)
{
    const MissionControlRawAccessibilityNode &raw = largeTree();
    for (auto _ : state) {
        auto keys = Inspection::desktopHashes(raw);
        // Two displays of 16 desktops give 32 keys; any other count marks the run failed.
        if (keys.size() != 32) {
            state.SkipWithError("the generated strip did not yield its 32 keys");
        }
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(identityKeysOfRawTree)->Unit(benchmark::kMillisecond);

void reduceRawTreeToPlain(benchmark::State &state)
{
    const MissionControlRawAccessibilityNode &raw = largeTree();
    for (auto _ : state) {
        // Repeats the reduction whose result inspectPlainTree takes as its input.
        auto plain = raw.accessibilityNode();
        benchmark::DoNotOptimize(plain);
    }
}
BENCHMARK(reduceRawTreeToPlain)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
