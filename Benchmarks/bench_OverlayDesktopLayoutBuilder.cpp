#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <benchmark/benchmark.h>

using namespace QuilletKit;

namespace {

// 64 desktops spread over 4 displays side by side, 16 thumbnails in a row on each, with names on half of them
// and one edit open: the largest strip a visual pass is expected to lay out. Goal: far below 1 ms.
QList<OverlayDesktop> sixtyFourDesktopsOnFourDisplays()
{
    QList<OverlayDesktop> desktops;
    for (int display = 0; display < 4; ++display) {
        const QString displayIdentifier = QStringLiteral("display-%1").arg(display);
        for (int index = 0; index < 16; ++index) {
            const int order = display * 16 + index;
            const QString defaultLabel = QStringLiteral("Desktop %1").arg(order + 1);
            const bool named = order % 2 == 0;
            const QRectF thumbnail(display * 2560 + 24 + index * 158, 1200, 150, 90);
            desktops.append(OverlayDesktop(
                defaultLabel, named ? QStringLiteral("Project %1").arg(order) : defaultLabel, order, thumbnail,
                DesktopDisplayPosition{displayIdentifier, index},
                named ? OverlayDesktop::DisplaySource::custom : OverlayDesktop::DisplaySource::default_,
                OverlayDesktop::AttentionState::normal, OverlayDesktop::RenderMode::standard,
                DesktopIdentityResolution::resolved(
                    DesktopIdentity::onDisplay(displayIdentifier, QStringLiteral("%1").arg(0xA00000 + order, 0, 16))),
                DesktopOverlayColorSelection::fromSlot(
                    DesktopPalette::defaultPalette().slots.at(order % DesktopPalette::defaultPalette().slots.size()))));
        }
    }
    return desktops;
}

void buildLayouts(benchmark::State &state, int majorVersion)
{
    const QList<OverlayDesktop> desktops = sixtyFourDesktopsOnFourDisplays();
    const std::optional<DesktopIdentity> activeEdit = desktops.at(37).identity().identity();
    const OverlayDesktopLayoutBuilder builder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(majorVersion));
    for (auto _ : state) {
        QList<OverlayDesktopLayout> layouts = builder.build(desktops, activeEdit);
        benchmark::DoNotOptimize(layouts);
    }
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
        for (const OverlayDesktopLayout &layout : builder.build(desktops, activeEdit)) {
            regions.append(layout.interactionRegions());
        }
        benchmark::DoNotOptimize(regions);
    }
}

} // namespace

BENCHMARK_CAPTURE(buildLayouts, version26, 26)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(buildLayouts, version27, 27)->Unit(benchmark::kMicrosecond);
BENCHMARK(buildLayoutsAndRegions)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
