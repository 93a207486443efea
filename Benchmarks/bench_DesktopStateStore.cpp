/*
 * Times the desktop-state store on a file of 4096 records: 64 strip desktops plus 59 × 64
 * remembered ones plus 256 unassigned ones. The file is loaded through both the current and the
 * previous PersistedStateLoader, one name is saved, and observed strips are reconciled.
 * fullRecords is encoded through PersistedAppDesktopModel and written once per benchmark. Loading
 * and saving use the system file manager under a temporary directory; reconciling uses the manager
 * from create_null. main registers the two loaders under fixed names and runs every benchmark
 * through LoadRatioReporter, which prints how the two loaders' mean times compare.
 */
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/DesktopState/PersistedAppDesktopModel.h"
#include "QuilletKit/DesktopState/PersistedStateLoader.h"
#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"

#include "PreviousStateLoader/PersistedStateLoader.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <string>

using namespace QuilletKit;

namespace {

constexpr int stripLength = 64;

QString displayIdentifier(int display)
{
    // The display number is padded to six decimal digits to finish the identifier: display 7 ends
    // in "8F30A3000007".
    return QStringLiteral("37D8832A-2D66-02CA-B9F7-8F30A3%1").arg(display, 6, 10, QLatin1Char('0'));
}

QString hashText(int display, int index, int generation = 0)
{
    // Generations move hashes for the same slot apart. Generation 1, index 5 gives 100005 =
    // 0x186A5, printed as "0186a5", while generation 0 matches the hashes fullRecords stores for
    // display 0.
    return QStringLiteral("display:%1:%2")
        .arg(displayIdentifier(display))
        .arg(generation * 100000 + index, 6, 16, QLatin1Char('0'));
}

// A full store: one strip of 64 desktops on display 0, 59 more displays of 64 remembered desktops each, and 256
// desktops that belong nowhere; every desktop named and coloured.
QList<AXOverlayRecordSnapshot> fullRecords()
{
    QList<AXOverlayRecordSnapshot> records;
    const QStringList slots{QStringLiteral("slot-teal"), QStringLiteral("slot-red"), QStringLiteral("slot-black")};
    // n is the record's position at the moment it is added, so names, slot colours (cycling
    // through three) and timestamps follow insertion order.
    const auto add = [&](const QString &hash, std::optional<int> order,
                         std::optional<DesktopDisplayPosition> position) {
        const int n = int(records.size());
        records.append({hash, DesktopName::create(QStringLiteral("Desktop \u00E9 %1").arg(n)), slots.at(n % 3),
                        1'765'547'123.25 + n, order, std::move(position)});
    };
    // Only the display-0 strip records carry both an order and a display position.
    for (int index = 0; index < stripLength; ++index) {
        add(hashText(0, index), index, DesktopDisplayPosition{displayIdentifier(0), index});
    }
    for (int display = 1; display < 60; ++display) {
        for (int index = 0; index < stripLength; ++index) {
            add(hashText(display, index), std::nullopt, DesktopDisplayPosition{displayIdentifier(display), index});
        }
    }
    // These 256 records have neither an order nor a position.
    for (int i = 0; i < 256; ++i) {
        add(QStringLiteral("unassigned:%1").arg(i, 6, 16, QLatin1Char('0')), std::nullopt, std::nullopt);
    }
    return records;
}

ObservedDesktopStripState observation(int generation)
{
    // Every observed hash is mapped to display 0, which is named "Built-in Display"; the second
    // argument is passed empty.
    QList<std::optional<QString>> hashes;
    QHash<QString, QString> displays;
    for (int index = 0; index < stripLength; ++index) {
        const QString hash = hashText(0, index, generation);
        hashes << hash;
        displays.insert(hash, displayIdentifier(0));
    }
    return ObservedDesktopStripState::observingAXHashes(hashes, {}, displays,
                                                        {{displayIdentifier(0), QStringLiteral("Built-in Display")}});
}

QString statePath(const QTemporaryDir &home)
{
    return home.path() + QStringLiteral("/com.harbrook.verrow/quillet.json");
}

long minorPageFaults()
{
    // ru_minflt counts the process's minor page faults since it started, so only differences
    // between two readings mean anything.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Loads the same 4096-record file through today's loader or through the one it replaced, so that one run
// shows both and their ratio.
template<typename Loaded>
void loadStateFile(benchmark::State &state,
                   Loaded (*load)(const QString &, const DesktopStateFileManager &, const Degradation::Boundary &))
{
    QTemporaryDir home;
    const auto files = DesktopStateFileManager::createSystem();
    files->createDirectory(home.path() + QStringLiteral("/com.harbrook.verrow"));
    files->writeAtomically(statePath(home), PersistedAppDesktopModel::fromRecords(fullRecords()).encode());
    const auto boundary = Degradation::boundary(QStringLiteral("AppDesktopStateStore"));
    // The fault reading brackets the whole timed loop. kAvgIterations divides the difference by
    // the iteration count to give faults per load.
    const long faultsBefore = minorPageFaults();
    for (auto _ : state) {
        const Loaded loaded = load(statePath(home), *files, boundary);
        // A load that returns fewer or more than the 4096 written records marks the benchmark as
        // failed.
        if (loaded.records.size() != 4096) {
            state.SkipWithError("the file did not load whole");
        }
        benchmark::DoNotOptimize(loaded);
    }
    // Memory the loader takes fresh from the system costs a page fault per page, often more than the decoding.
    state.counters["pageFaults"] =
        benchmark::Counter(double(minorPageFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
}

// These names must equal both the registered names and the run names that LoadRatioReporter looks
// up; otherwise no ratio is printed.
const char *const previousLoad = "BM_LoadStateFile/previous";
const char *const currentLoad = "BM_LoadStateFile/current";

// The console output, followed by how many times faster the current loader is when both ran.
class LoadRatioReporter : public benchmark::ConsoleReporter
{
public:
    // Only plain iteration runs without errors are summed. Aggregate rows such as a mean across
    // repetitions are left out, so they are not counted twice.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, their mean stands for the benchmark.
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                Time &time = m_times[run.run_name.str()];
                time.total += run.GetAdjustedRealTime();
                ++time.runs;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto previous = m_times.find(previousLoad);
        const auto current = m_times.find(currentLoad);
        // The ratio needs both loaders to have run. A positive current total keeps the division
        // from being by zero.
        if (previous != m_times.end() && current != m_times.end() && current->second.total > 0) {
            // A previous mean of 30 ms over a current mean of 10 ms prints "3.00x faster".
            std::printf("BM_LoadStateFile previous/current: %.2fx faster\n",
                        previous->second.mean() / current->second.mean());
        }
    }

private:
    struct Time
    {
        double total = 0;
        int runs = 0;

        // An entry is created only in ReportRuns, where runs is incremented at once, so runs is at
        // least 1 here.
        double mean() const { return total / runs; }
    };
    std::map<std::string, Time> m_times;
};

// Each rename rewrites the whole 4096-record file atomically.
void BM_SaveStateFile(benchmark::State &state)
{
    QTemporaryDir home;
    const auto files = DesktopStateFileManager::createSystem();
    files->createDirectory(home.path() + QStringLiteral("/com.harbrook.verrow"));
    files->writeAtomically(statePath(home), PersistedAppDesktopModel::fromRecords(fullRecords()).encode());
    // The store reads the file written just above.
    AppDesktopStateStore store(statePath(home), files);
    const QString hash = hashText(0, 0);
    bool flip = false;
    for (auto _ : state) {
        // Alternating two names means each save differs from the value saved just before it.
        store.saveName(flip ? QStringLiteral("Mail") : QStringLiteral("Post"), hash);
        flip = !flip;
    }
}
BENCHMARK(BM_SaveStateFile)->Unit(benchmark::kMillisecond);

// The refresh loop's usual call: the same strip again.
void BM_ReconcileUnchangedStrip(benchmark::State &state)
{
    // No temporary directory is needed; the "/data" paths are handed only to the manager from
    // create_null.
    const auto files = DesktopStateFileManager::create_null();
    files->createDirectory(QStringLiteral("/data"));
    files->writeAtomically(QStringLiteral("/data/quillet.json"),
                           PersistedAppDesktopModel::fromRecords(fullRecords()).encode());
    AppDesktopStateStore store(QStringLiteral("/data/quillet.json"), files);
    const ObservedDesktopStripState strip = observation(0);
    // The strip is observed once before timing, so each timed call reconciles a strip the store
    // has already recorded.
    store.observeObservedStrip(strip);
    for (auto _ : state) {
        store.observeObservedStrip(strip);
    }
}
BENCHMARK(BM_ReconcileUnchangedStrip)->Unit(benchmark::kMillisecond);

// Every desktop of the strip changes its identity; names follow by display position and the file is rewritten.
void BM_ReconcileChangedIdentities(benchmark::State &state)
{
    const auto files = DesktopStateFileManager::create_null();
    files->createDirectory(QStringLiteral("/data"));
    files->writeAtomically(QStringLiteral("/data/quillet.json"),
                           PersistedAppDesktopModel::fromRecords(fullRecords()).encode());
    AppDesktopStateStore store(QStringLiteral("/data/quillet.json"), files);
    // Alternating generations 1 and 2 gives each call identities that differ from the previous
    // call's.
    const ObservedDesktopStripState strips[] = {observation(1), observation(2)};
    int generation = 0;
    for (auto _ : state) {
        store.observeObservedStrip(strips[generation]);
        generation = 1 - generation;
    }
    // After the loop, generation indexes the strip that would come next, so the last one observed
    // is the other. When generation is 0 that is strips[1], which is generation 2. The check
    // expects that strip's desktop 5 to have a non-empty custom name.
    if (store.overlayState(hashText(0, 5, generation == 0 ? 2 : 1))->customName->rawValue().isEmpty()) {
        state.SkipWithError("the names did not follow");
    }
}
BENCHMARK(BM_ReconcileChangedIdentities)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Recovery leaves records behind that retention drops; nothing here should log, but keep the output clean.
    QLoggingCategory::setFilterRules(QStringLiteral("QuilletKit.*=false"));
    // RegisterBenchmark passes the loader function pointer through to loadStateFile, so one
    // template serves both loaders.
    benchmark::RegisterBenchmark(previousLoad, loadStateFile<PreviousLoader::SanitizedPersistedState>,
                                 &PreviousLoader::PersistedStateLoader::loadPersistedState)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(currentLoad, loadStateFile<SanitizedPersistedState>,
                                 &PersistedStateLoader::loadPersistedState)
        ->Unit(benchmark::kMillisecond);
    // Initialize consumes the benchmark flags from argc/argv before RunSpecifiedBenchmarks uses
    // them; the reporter must outlive the run.
    benchmark::Initialize(&argc, argv);
    LoadRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
