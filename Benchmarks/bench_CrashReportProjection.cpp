/*
 * Times two crash-report paths. One projects a synthetic capture that fills exactly
 * CrashReportFiles::maximumReportBytes; the other runs CrashReportFiles::latestUnshared over a
 * temporary folder of 512 report files. The capture is built once, and its size and a successful
 * projection are checked before it is projected repeatedly. The folder benchmark gives each file a
 * later modification time than the one before. Through recordShared it records the SHA-256 hex
 * digests of the newest sixteen before timing starts. Each benchmark skips with an error rather
 * than timing a setup that lacks what it measures.
 */
#include "QuilletKit/CrashReports/CrashReportFiles.h"
#include "QuilletKit/CrashReports/CrashReportProjection.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace QuilletKit;

namespace {

// A capture of the largest kind the crash reporter reads: 2 MiB, 128 threads with 8,192 frames in all, 512 images,
// 16 registers per thread, with symbols, and padding in a field the reviewed report leaves out.
QByteArray largestCapture()
{
    // 128 threads of 64 frames each give the 8,192 frames, appended as comma-separated JSON
    // objects.
    QByteArray threads;
    for (int thread = 0; thread < 128; ++thread) {
        threads += thread == 0 ? "{\"frames\":[" : ",{\"frames\":[";
        for (int frame = 0; frame < 64; ++frame) {
            // frame % 512 keeps every index inside the 512 images; with at most 64 frames per
            // thread it equals the frame, so only images 0 to 63 are referenced.
            threads += (frame == 0 ? "" : ",") + QByteArrayLiteral("{\"imageIndex\":") +
                       QByteArray::number(frame % 512) + ",\"imageOffset\":" + QByteArray::number(4096 + frame) +
                       ",\"symbol\":\"QuilletKit::AppRuntime::refreshOverlay(int)\",\"symbolLocation\":12}";
        }
        threads += "],\"registers\":[";
        for (int reg = 0; reg < 16; ++reg) {
            // 18446744073709551615 is 2^64 − 1, the largest unsigned 64-bit value, so every
            // register holds the widest number a report can carry.
            threads += (reg == 0 ? "" : ",") + QByteArrayLiteral("{\"name\":\"r") + QByteArray::number(reg) +
                       "\",\"value\":18446744073709551615}";
        }
        // Only thread 0 is marked triggered, matching "faultingThread":0 in the header.
        threads += "],\"triggered\":" + QByteArray(thread == 0 ? "true" : "false") + "}";
    }
    QByteArray images;
    for (int image = 0; image < 512; ++image) {
        // Bases step by 65536, the same as each image's size, so the images lie end to end: image
        // 0 at 4194304, image 1 at 4259840.
        images += (image == 0 ? "" : ",") + QByteArrayLiteral("{\"base\":") +
                  QByteArray::number(4194304 + image * 65536) + ",\"name\":\"libverrow" + QByteArray::number(image) +
                  ".so\",\"size\":65536,\"uuid\":\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"}";
    }
    QByteArray capture = "{\"bundleInfo\":{\"CFBundleIdentifier\":\"com.harbrook.verrow\",\"CFBundleVersion\":\"124\"},"
                         "\"faultingThread\":0,\"threads\":[" +
                         threads + "],\"usedImages\":[" + images + "],\"padding\":\"";
    // The padding fills the rest of the limit, and 2 leaves room for the closing quote and brace.
    // With a prefix of N bytes the total is N + (max − N − 2) + 2 = max, which the benchmark
    // checks before timing.
    capture += QByteArray(CrashReportFiles::maximumReportBytes - capture.size() - 2, 'p') + "\"}";
    return capture;
}

void BM_ReviewedReportOfTwoMiBAtTheFrameCap(benchmark::State &state)
{
    const QByteArray capture = largestCapture();
    if (capture.size() != CrashReportFiles::maximumReportBytes || !CrashReportProjection::project(capture).isOk()) {
        state.SkipWithError("the capture is not a valid 2 MiB report");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CrashReportProjection::project(capture));
    }
    // Bytes per iteration times iterations lets the output show projection throughput as well as
    // time.
    state.SetBytesProcessed(state.iterations() * capture.size());
}
BENCHMARK(BM_ReviewedReportOfTwoMiBAtTheFrameCap)->Unit(benchmark::kMillisecond);

// A full report folder: 512 entries, all reports; the 16 newest were shared, so a search reads 17 files, looks up
// 17 markers and reviews one.
void BM_SearchOver512Entries(benchmark::State &state)
{
    // The temporary directory and every report in it are removed when root goes out of scope after
    // the benchmark.
    QTemporaryDir root;
    const QString reports = root.filePath(QStringLiteral("Reviewed"));
    const QString history = root.filePath(QStringLiteral("CrashSharing"));
    QDir().mkpath(reports);
    const CrashReportFiles files(reports, history);
    // A fixed UTC base time plus i seconds makes file 511 the newest and gives the same ordering
    // on every run.
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    for (int i = 0; i < 512; ++i) {
        const QByteArray bytes = "{\"bundleInfo\":{\"CFBundleIdentifier\":\"com.harbrook.verrow\"},\"threads\":[{"
                                 "\"frames\":[{\"imageIndex\":0,\"imageOffset\":" +
                                 QByteArray::number(i) +
                                 "}]}],\"usedImages\":[{\"base\":0,\"size\":1,\"uuid\":"
                                 "\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\"}],\"padding\":\"" +
                                 QByteArray(4096, 'p') + "\"}";
        QFile file(reports + QStringLiteral("/Verrow-%1-0F1E2D3C.json").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.flush();
        file.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime);
        // Indices 496 to 511 are the sixteen newest files. Each is marked shared by the hex
        // SHA-256 of exactly the bytes written to it.
        if (i >= 512 - 16) {
            files.recordShared(
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        }
    }
    // The folder is unchanged between iterations, so each timed search faces the same files and
    // markers.
    for (auto _ : state) {
        const auto found = files.latestUnshared();
        // A search can succeed yet find nothing; both outcomes count as a broken setup.
        if (!found.isOk() || !found.value()) {
            state.SkipWithError("the search found no report");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchOver512Entries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
