#include "QuilletKit/MissionControl/MissionControlHitReader.h"

#include "QuilletKit/System/SystemDesktopSpaceAPI.h"
#include "QuilletKit/System/SystemMissionControlHitAccessibilityAPI.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace QuilletKit;

namespace {

// Four displays of 16 desktops with a few windows each, and one full-screen Space per display: a busy Mission
// Control for the window manager to search.
PlatformHost::Scenario busyScenario(bool placeholdersCoverDesktops)
{
    PlatformHost::GeneratorOptions options;
    options.displays = 4;
    options.desktopsPerDisplay = 16;
    options.fullScreenSpacesPerDisplay = 1;
    options.windowsPerDesktop = 4;
    options.placeholdersCoverDesktops = placeholdersCoverDesktops;
    return PlatformHost::Scenario::generate(options);
}

ActiveDesktopReader spaceReader(PlatformHost::SimulatedDesktop &desktop)
{
    return ActiveDesktopReader(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer()));
}

void runHits(benchmark::State &state, const MissionControlHitReader &reader, const QPointF &point,
             const QString &expectedDiagnosticStart)
{
    if (!reader.hit(point).diagnostic.startsWith(expectedDiagnosticStart)) {
        state.SkipWithError("the scenario did not give the hit it is meant to measure");
        return;
    }
    for (auto _ : state) {
        MissionControlHitAttributes hit = reader.hit(point);
        benchmark::DoNotOptimize(hit);
    }
}

// The longest ordinary answer: an element eight levels deep or more, so the whole ancestor chain is read.
void hitDeepestChain(benchmark::State &state)
{
    PlatformHost::SimulatedDesktop desktop(busyScenario(false));
    desktop.openMissionControl();
    const PlatformHost::MissionControlThumbnail last = desktop.missionControlThumbnails().constLast();
    desktop.faults().appendChain(last.element, 12);
    const MissionControlHitReader reader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop),
                                         spaceReader(desktop));
    runHits(state, reader, last.accessibilityFrame.center(), QStringLiteral("hitError=0"));
}
BENCHMARK(hitDeepestChain)->Unit(benchmark::kMicrosecond);

// A full-screen placeholder lying over the last desktop of a display: every sibling of the strip is looked at.
void hitPlaceholderOverLastDesktop(benchmark::State &state)
{
    PlatformHost::SimulatedDesktop desktop(busyScenario(true));
    desktop.openMissionControl();
    const QList<PlatformHost::MissionControlThumbnail> thumbnails = desktop.missionControlThumbnails();
    // The first display's last desktop comes just before its full-screen Space.
    const PlatformHost::MissionControlThumbnail lastDesktop = thumbnails.at(15);
    const MissionControlHitReader reader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop),
                                         spaceReader(desktop));
    runHits(state, reader, lastDesktop.accessibilityFrame.center(), QStringLiteral("coveredBy="));
}
BENCHMARK(hitPlaceholderOverLastDesktop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
