/*
 * Times the overlay layout builder on the 64-desktop, four-display fixture with one edit open. It
 * runs with the layout metrics for operating system versions 26 and 27, and a third benchmark also
 * collects every layout's interaction regions. The fixture, active edit and builder are all set up
 * before the timed loop, so only the building is measured.
 */
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include "SixtyFourDesktops.h"

#include <benchmark/benchmark.h>

using namespace QuilletKit;

namespace {

// Goal for one pass over the largest strip, with one edit open: far below 1 ms.
void buildLayouts(benchmark::State &state, int majorVersion)
{
    const QList<OverlayDesktop> desktops = sixtyFourDesktopsOnFourDisplays();
    // The identity at index 37 (the 38th desktop) is passed as the active edit for every pass.
    const std::optional<DesktopIdentity> activeEdit = desktops.at(37).identity().identity();
    const OverlayDesktopLayoutBuilder builder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(majorVersion));
    for (auto _ : state) {
        QList<OverlayDesktopLayout> layouts = builder.build(desktops, activeEdit);
        benchmark::DoNotOptimize(layouts);
    }
    // Items are desktops, so the reported rate is per desktop laid out.
    state.SetItemsProcessed(state.iterations() * desktops.size());
}

// What the edit session arms the pointer tap with after each pass.
void buildLayoutsAndRegions(benchmark::State &state)
{
    const QList<OverlayDesktop> desktops = sixtyFourDesktopsOnFourDisplays();
    const std::optional<DesktopIdentity> activeEdit = desktops.at(37).identity().identity();
    const OverlayDesktopLayoutBuilder builder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26));
    for (auto _ : state) {
        QList<OverlayInteractionRegion> regions;
        // The regions of all layouts are appended in layout order into one list per pass.
        for (const OverlayDesktopLayout &layout : builder.build(desktops, activeEdit)) {
            regions.append(layout.interactionRegions());
        }
        benchmark::DoNotOptimize(regions);
    }
}

} // namespace

// Each capture passes its version number to buildLayouts as majorVersion.
BENCHMARK_CAPTURE(buildLayouts, version26, 26)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(buildLayouts, version27, 27)->Unit(benchmark::kMicrosecond);
BENCHMARK(buildLayoutsAndRegions)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
