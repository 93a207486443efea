#include "Runtime/RuntimeFixture.h"

#include <QApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <time.h>

using namespace QuilletKit;
using namespace std::chrono_literals;

namespace {

// Four displays of sixteen desktops: 64 thumbnails, every one fully on its display.
RuntimeFixture::Options sixtyFourDesktops()
{
    RuntimeFixture::Options options;
    options.displays = 4;
    options.desktops = 16;
    return options;
}

// One refresh as the visible-session loop runs it, from the strip reading over the simulated host to the presented
// labels. The background work is handed back at once, so the figure is the pass's own work.
void BM_RefreshPass64Desktops(benchmark::State &state)
{
    RuntimeFixture::Runtime f(sixtyFourDesktops());
    f.executor.setLatency(0ns);
    f.desktop.openMissionControl();
    auto pass = [&f] {
        bool done = false;
        f.refreshCoordinator.refresh(
            AppRuntimeRefreshTrigger::missionControlVisiblePoll, MissionControlVisibility::visible, false, false,
            f.runtime.overlayEditSessionController(), [&done](const AppRuntimeRefreshResult &) { done = true; });
        while (!done) {
            f.scheduler.runPending();
        }
    };
    pass();
    if (f.presenter.layouts.size() != 64) {
        state.SkipWithError("the strip did not yield 64 labels");
        return;
    }
    for (auto _ : state) {
        pass();
    }
}
BENCHMARK(BM_RefreshPass64Desktops)->Unit(benchmark::kMicrosecond);

// The strip reading alone, as the pass above makes it: the part of the pass that belongs to the accessibility
// walk over the simulated host and the strip inspection rather than to the pipeline.
void BM_StripSnapshot64Desktops(benchmark::State &state)
{
    RuntimeFixture::Runtime f(sixtyFourDesktops());
    f.executor.setLatency(0ns);
    f.desktop.openMissionControl();
    for (auto _ : state) {
        bool done = false;
        f.stripService->currentStripSnapshot([&done](const std::optional<MissionControlStripSnapshot> &snapshot) {
            benchmark::DoNotOptimize(snapshot);
            done = true;
        });
        while (!done) {
            f.scheduler.runPending();
        }
    }
}
BENCHMARK(BM_StripSnapshot64Desktops)->Unit(benchmark::kMicrosecond);

// From the launcher's launch signal to the label windows shown, with the runtime's own loops, the product's
// presenter and the background reads answering after their usual virtual latency. Reports the telemetry's figure
// for the panels becoming visible, in the scheduler's (virtual) milliseconds, next to the wall time of that road.
void BM_OpenToLabels(benchmark::State &state)
{
    RuntimeFixture::Options options;
    options.realOverlay = true;
    RuntimeFixture::Runtime f(options);
    f.start();
    f.advance(600ms);
    static const QRegularExpression total(QStringLiteral("stage=overlay-visible panels=4 total=(\\d+)ms"));
    double telemetryMilliseconds = 0;
    for (auto _ : state) {
        f.telemetryLines.clear();
        f.desktop.openMissionControl();
        while (f.presenter.layouts.isEmpty()) {
            f.scheduler.advanceBy(1ms);
        }
        state.PauseTiming();
        for (const QString &line : std::as_const(f.telemetryLines)) {
            const QRegularExpressionMatch match = total.match(line);
            if (match.hasMatch()) {
                telemetryMilliseconds = match.captured(1).toDouble();
            }
        }
        f.desktop.closeMissionControl();
        while (f.runtime.missionControlVisibility() != MissionControlVisibility::hidden) {
            f.scheduler.advanceBy(10ms);
        }
        f.advance(600ms);
        state.ResumeTiming();
    }
    state.counters["telemetry_open_ms"] = telemetryMilliseconds;
}
BENCHMARK(BM_OpenToLabels)->Unit(benchmark::kMicrosecond);

// One round of the idle loop while Mission Control stays closed: the current desktop and one visibility reading.
// Its time over the 0.5 s period is the share of a core the closed application takes.
void BM_HiddenIdleRound(benchmark::State &state)
{
    RuntimeFixture::Runtime f;
    f.start();
    f.advance(600ms);
    for (auto _ : state) {
        f.advance(500ms);
    }
    // CPU seconds per round over the 0.5 s period, in percent: 200 × seconds / rounds.
    state.counters["core_share_percent"] =
        benchmark::Counter(1.0 / 200, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HiddenIdleRound)->Unit(benchmark::kMicrosecond);

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A minute of real time with Mission Control closed: the scheduler is moved on with the clock every half second,
// when the idle loop wakes, and the process's CPU time over that minute is reported as a share of one core.
void BM_HiddenCpuOverOneMinute(benchmark::State &state)
{
    RuntimeFixture::Runtime f;
    f.start();
    f.advance(600ms);
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        auto wake = start;
        while (wake - start < 60s) {
            wake += 500ms;
            std::this_thread::sleep_until(wake);
            f.advance(500ms);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["core_share_percent"] = 100.0 * (processCpuSeconds() - cpuBefore) / wall;
    }
}
BENCHMARK(BM_HiddenCpuOverOneMinute)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
