// Feeds arbitrary bytes to the reviewed-report projection, as a crash report file on disk could hold. Whatever the
// input, a reviewed report that comes out must be valid JSON within the size limit, carry the format and the main
// application's identifier, and be a fixed point: projecting it again gives the same bytes.

#include "QuilletKit/CrashReports/CrashReportProjection.h"
#include "QuilletKit/Platform/JsonScanner.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace QuilletKit;

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const CrashReportResult<QByteArray> reviewed = CrashReportProjection::project(input);
    if (!reviewed.isOk()) {
        check(reviewed.error().failure.has_value(), "a refusal of the projection's own");
        return 0;
    }
    const QByteArray &report = reviewed.value();
    check(report.size() <= CrashReportProjection::maximumReportBytes, "at most 2 MiB");
    JsonScanner scanner(report);
    check(scanner.skipValue() && scanner.finish(), "valid JSON");
    check(report.contains(CrashReportProjection::format.toUtf8()), "the format");
    check(report.contains(ProductIdentity::bundleIdentifier.toUtf8()), "the main application's identifier");
    check(!report.contains('/'), "no slash anywhere");

    const CrashReportResult<QByteArray> again = CrashReportProjection::project(report);
    check(again.isOk() && again.value() == report, "a reviewed report projects to itself");
    return 0;
}
