#include "App/VerrowApp.h"
#include "App/VerrowDelegate.h"

#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/Runtime/QuilletSession.h"

#include "PlatformHost/Scenario.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QTemporaryDir *home = nullptr;

// The program on a simulated desktop with virtual time, started the way the program starts.
struct RunningProgram
{
    TestSupport::VirtualScheduler scheduler;
    TestSupport::VirtualBackgroundExecutor executor{scheduler};
    PlatformHost::SimulatedDesktop desktop{PlatformHost::Scenario::generate(), scheduler,
                                           home->filePath(QStringLiteral("host"))};
    VerrowApp app{VerrowApp::Platform{desktop, scheduler, executor, nullptr, nullptr}};
    VerrowDelegate delegate{app};

    // Until the first refresh has been published.
    void launch()
    {
        delegate.applicationDidFinishLaunching();
        const QString initial = delegate.session()->runtime().latestRuntimeStatus();
        while (delegate.session()->runtime().latestRuntimeStatus() == initial) {
            scheduler.advanceBy(1ms);
        }
    }

    void cycleMissionControl(int count)
    {
        for (int i = 0; i < count; ++i) {
            desktop.openMissionControl();
            advance(500ms);
            desktop.closeMissionControl();
            advance(500ms);
        }
    }

    // What the program's event loop does between two turns: window-system events, paint requests and deferred
    // deletions are handled.
    void advance(Concurrency::Duration duration)
    {
        scheduler.advanceBy(duration);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

qint64 residentKilobytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// What the allocator has handed out and not been given back, apart from what it keeps in reserve.
qint64 heapKilobytes()
{
    return qint64(mallinfo2().uordblks / 1024);
}

// From nothing to a launched program that has published its first refresh.
void BM_StartUp(benchmark::State &state)
{
    for (auto _ : state) {
        RunningProgram program;
        program.launch();
        benchmark::DoNotOptimize(program.delegate.session());
        program.delegate.applicationWillTerminate();
    }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

// Resident memory after 10 Mission Control open/close cycles and after 1,000 more: the second must not grow.
void BM_MissionControlCyclesMemory(benchmark::State &state)
{
    for (auto _ : state) {
        RunningProgram program;
        program.launch();
        program.cycleMissionControl(10);
        const qint64 after10 = residentKilobytes();
        const qint64 heapAfter10 = heapKilobytes();
        program.cycleMissionControl(1000);
        const qint64 after1000 = residentKilobytes();
        const qint64 heapAfter1000 = heapKilobytes();
        state.counters["heapGrowthkB"] = double(heapAfter1000 - heapAfter10);
        state.counters["rssAfter10kB"] = double(after10);
        state.counters["rssAfter1010kB"] = double(after1000);
        state.counters["growthkB"] = double(after1000 - after10);
        program.delegate.applicationWillTerminate();
    }
}
BENCHMARK(BM_MissionControlCyclesMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    home = &scratch;
    // The program's files (state, settings, autostart) go to the scratch folder, never the user's.
    qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", scratch.filePath(QStringLiteral("state")).toLocal8Bit());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
