/*
 * Times DesktopRecordRetention on 4096 snapshot records: retainedAssignments, loadedAssignments
 * called with 14 and with 12, and an equality test of logicalRecords. The records are built and
 * shuffled outside the timed loops. Fixed seeds give every run the same order. The mixed set has
 * ordered, placed and unplaced records; the old-file case uses ordered records only.
 */
#include "QuilletKit/DesktopState/DesktopRecordRetention.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <algorithm>

using namespace QuilletKit;

namespace {

QString hashText(int i)
{
    // The index is padded to six hex digits and the whole string is uppercased, prefix included.
    // For i = 255 this gives "DISPLAY:37D8832A-2D66-02CA-B9F7-8F30A301B230:0000FF".
    return QStringLiteral("display:37D8832A-2D66-02CA-B9F7-8F30A301B230:%1").arg(i, 6, 16, QLatin1Char('0')).toUpper();
}

AXOverlayRecordSnapshot record(int i, std::optional<int> order, std::optional<DesktopDisplayPosition> position)
{
    // Timestamps spread within 4096 seconds in an order unrelated to the index. For i = 1, 7919 %
    // 4096 = 3823.
    return {hashText(i),
            DesktopName::create(QStringLiteral("Desktop %1").arg(i)),
            QStringLiteral("slot-teal"),
            1'700'000'000.0 + (i * 7919) % 4096,
            order,
            std::move(position)};
}

// 4096 records in file order: shuffled ordered ones, placed ones on eight displays and 256 unplaced ones.
QList<AXOverlayRecordSnapshot> mixedRecords(int orderedCount)
{
    QList<AXOverlayRecordSnapshot> records;
    for (int i = 0; i < orderedCount; ++i) {
        records << record(i, i, std::nullopt);
    }
    // With 2048 ordered records this gives 4096 − 256 − 2048 = 1792 placed ones.
    const int placedCount = 4096 - 256 - orderedCount;
    for (int i = 0; i < placedCount; ++i) {
        // Placed records cycle over eight displays; index i / 8 gives 224 positions, 0 to 223, on
        // each.
        records << record(orderedCount + i, std::nullopt,
                          DesktopDisplayPosition{QStringLiteral("DISPLAY-%1").arg(i % 8), i / 8});
    }
    for (int i = 0; i < 256; ++i) {
        // Unplaced indices continue from 3840, so all 4096 hashes stay distinct.
        records << record(4096 - 256 + i, std::nullopt, std::nullopt);
    }
    // QRandomGenerator meets the uniform random bit generator requirements that std::shuffle
    // needs, and seed 42 fixes the shuffled order.
    QRandomGenerator generator(42);
    std::shuffle(records.begin(), records.end(), generator);
    return records;
}

void BM_RetainedAssignments(benchmark::State &state)
{
    const QList<AXOverlayRecordSnapshot> records = mixedRecords(2048);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DesktopRecordRetention::retainedAssignments(records));
    }
}
BENCHMARK(BM_RetainedAssignments)->Unit(benchmark::kMicrosecond);

void BM_LoadedAssignmentsCurrentFile(benchmark::State &state)
{
    const QList<AXOverlayRecordSnapshot> records = mixedRecords(2048);
    const auto boundary = Degradation::boundary(QStringLiteral("Benchmark"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(DesktopRecordRetention::loadedAssignments(records, 14, boundary));
    }
}
BENCHMARK(BM_LoadedAssignmentsCurrentFile)->Unit(benchmark::kMicrosecond);

void BM_LoadedAssignmentsOldFile(benchmark::State &state)
{
    // Every one of the 4096 records carries an order and none a display position.
    QList<AXOverlayRecordSnapshot> records;
    for (int i = 0; i < 4096; ++i) {
        records << record(i, i, std::nullopt);
    }
    QRandomGenerator generator(7);
    std::shuffle(records.begin(), records.end(), generator);
    const auto boundary = Degradation::boundary(QStringLiteral("Benchmark"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(DesktopRecordRetention::loadedAssignments(records, 12, boundary));
    }
}
BENCHMARK(BM_LoadedAssignmentsOldFile)->Unit(benchmark::kMicrosecond);

void BM_LogicalComparison(benchmark::State &state)
{
    // The reversed copy has the same records in the opposite order. Both lists go through
    // logicalRecords inside each timed iteration.
    const QList<AXOverlayRecordSnapshot> current = DesktopRecordRetention::retainedAssignments(mixedRecords(2048));
    QList<AXOverlayRecordSnapshot> next = current;
    std::reverse(next.begin(), next.end());
    for (auto _ : state) {
        const bool equal =
            DesktopRecordRetention::logicalRecords(current) == DesktopRecordRetention::logicalRecords(next);
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_LogicalComparison)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
