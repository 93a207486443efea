#include "AtomicFile/AtomicFile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// One whole-file replacement on the real file system, both flushes included: what a rename costs the main thread.
// From a state file of a few desktops (1 KiB) to a full one (1 MiB).
void replaceFile(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("quillet.json"));
    const QByteArray contents(qsizetype(state.range(0)), 'x');
    for (auto _ : state) {
        const auto failure = AtomicFile::replace(path, contents);
        if (failure) {
            state.SkipWithError(failure->description().toUtf8().constData());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(replaceFile)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
