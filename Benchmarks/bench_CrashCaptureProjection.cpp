/*
 * Benchmarks decoding and JSON projection of a crash capture filled to the report limits.
 * captureAtTheLimits encodes one Report once. Each benchmark then decodes or projects those same
 * bytes in its loop and reports the capture size, plus the JSON size for the projection, as
 * counters.
 */
#include "QuilletKit/CrashReports/CrashCaptureProjection.h"

#include "CrashCapture/ReportCodec.h"
#include "CrashCapture/ReportLimits.h"

#include <benchmark/benchmark.h>

using namespace QuilletKit;
namespace Limits = CrashCapture::ReportLimits;

namespace {

// The largest capture the decoder accepts: 512 images with the longest paths and build-ids, 128 threads sharing
// 8,192 frames spread over every image, each thread with 128 named registers.
QByteArray captureAtTheLimits()
{
    CrashCapture::Report report;
    report.application = CrashCapture::ApplicationInfo{"com.harbrook.verrow", "1.2.4", "1.2.4"};
    report.system = CrashCapture::SystemInfo{CrashCapture::Timestamp{1781258400, 0}, "Linux 6.1.0", "#1 SMP",
                                             CrashCapture::ProcessorInfo{0x1000007}};
    report.signal = CrashCapture::SignalInfo{"SIGSEGV", "SEGV_MAPERR", 0x10};
    constexpr std::uint64_t imageSize = 0x100000;
    for (std::size_t i = 0; i < Limits::maximumImages; ++i) {
        // Appended piece by piece: GCC 12 warns wrongly about operator+ on strings at -O2.
        std::string path = "/usr/lib/";
        // The prefix is 9 characters, the filler is maximumPathLength − 30, and the index adds at
        // most 3 digits below 512, so every path stays at least 18 characters under the limit
        // while still being distinct.
        path.append(Limits::maximumPathLength - 30, 'p').append(std::to_string(i));
        report.images.push_back(
            {0x10000000 + i * imageSize, imageSize, path, std::vector<std::uint8_t>(20, 0xA5), std::nullopt});
    }
    // The frame budget is split evenly by integer division. Only thread 0 is marked as the crashed
    // one.
    const std::size_t framesPerThread = Limits::maximumFramesInAllThreads / Limits::maximumThreads;
    for (std::size_t t = 0; t < Limits::maximumThreads; ++t) {
        CrashCapture::Thread thread;
        thread.crashed = t == 0;
        for (std::size_t f = 0; f < framesPerThread; ++f) {
            // The global frame number modulo the image count walks frames across every image in
            // turn. Each symbol address sits 0x10 below its frame's address.
            const std::size_t image = (t * framesPerThread + f) % Limits::maximumImages;
            const std::uint64_t address = 0x10000000 + image * imageSize + 0x400 + f;
            thread.frames.push_back({address, CrashCapture::SymbolInfo{"_ZN6Verrow8functionEv", address - 0x10}});
        }
        thread.registers = std::vector<CrashCapture::Register>();
        for (std::size_t r = 0; r < Limits::maximumRegistersPerThread; ++r) {
            std::string name = "r";
            name.append(std::to_string(r));
            thread.registers->push_back({name, 0xFFFF000000000000 + r});
        }
        report.threads.push_back(std::move(thread));
    }
    // Encoded outside the timed loops, so the figures cover only decoding or projecting.
    const std::string bytes = CrashCapture::encodeReport(report);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

void BM_DecodeCaptureAtTheLimits(benchmark::State &state)
{
    const QByteArray capture = captureAtTheLimits();
    // The decoder takes raw bytes, so the QByteArray's data is viewed as uint8_t without copying.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(capture.constData());
    for (auto _ : state) {
        auto report = CrashCapture::decodeReport({bytes, std::size_t(capture.size())});
        benchmark::DoNotOptimize(report);
    }
    state.counters["captureBytes"] = double(capture.size());
}
BENCHMARK(BM_DecodeCaptureAtTheLimits)->Unit(benchmark::kMillisecond);

void BM_ProjectCaptureAtTheLimits(benchmark::State &state)
{
    const QByteArray capture = captureAtTheLimits();
    qsizetype jsonSize = 0;
    for (auto _ : state) {
        auto json = CrashCaptureProjection::project(capture);
        // A QByteArray alternative is the projected JSON. Any other alternative means the capture
        // was refused, which ends the run with an error.
        if (const auto *bytes = std::get_if<QByteArray>(&json)) {
            jsonSize = bytes->size();
        } else {
            state.SkipWithError("the capture at the limits was refused");
            break;
        }
        benchmark::DoNotOptimize(json);
    }
    state.counters["captureBytes"] = double(capture.size());
    // The JSON size is the one from the last iteration, which is the same every time for the same
    // input.
    state.counters["jsonBytes"] = double(jsonSize);
}
BENCHMARK(BM_ProjectCaptureAtTheLimits)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
