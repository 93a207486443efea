// The crash reporter decodes capture files that any process of the user could have put in a writer folder. Whatever
// the bytes, decoding must refuse or succeed without crashing, stay within the report limits, and what it accepts
// must encode back to a file that decodes to the same report.
#include "CrashCapture/ReportCodec.h"
#include "CrashCapture/ReportLimits.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace CrashCapture;
    const std::variant<Report, DecodeError> decoded = parseReport({data, size});
    const Report *report = std::get_if<Report>(&decoded);
    if (report == nullptr) {
        return 0;
    }
    check(report->threads.size() <= ReportLimits::maximumThreads, "at most 128 threads");
    check(report->images.size() <= ReportLimits::maximumImages, "at most 512 images");
    std::size_t frames = 0;
    for (const Thread &thread : report->threads) {
        frames += thread.frames.size();
        check(!thread.registers || thread.registers->size() <= ReportLimits::maximumRegistersPerThread,
              "at most 128 registers per thread");
    }
    check(frames <= ReportLimits::maximumFramesInAllThreads, "at most 8,192 frames");
    for (const Image &image : report->images) {
        check(!image.uuid || image.uuid->size() <= 32, "a UUID of at most 16 bytes");
    }

    const std::string encoded = encodeReport(*report);
    const std::variant<Report, DecodeError> again =
        parseReport({reinterpret_cast<const std::uint8_t *>(encoded.data()), encoded.size()});
    check(std::holds_alternative<Report>(again), "an accepted report encodes to a readable file");
    check(std::get<Report>(again) == *report, "an accepted report survives encoding unchanged");
    return 0;
}
