/*
 * Checks a stored crash report and writes the reviewed report from it: indented JSON with a fixed
 * set of keys in sorted order. project() bounds bracket nesting on the raw bytes and parses the
 * report whole or after a header line. It refuses other products' reports, reports without threads
 * or images, and frames naming no image. It then writes the report through PrettyDocument within
 * maximumReportBytes.
 */
#include "QuilletKit/CrashReports/CrashReportProjection.h"

#include "QuilletKit/CrashReports/StoredCrashReport.h"
#include "QuilletKit/Platform/JsonWriter.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include <charconv>
#include <vector>

namespace QuilletKit::CrashReportProjection {

namespace {

using Thread = StoredCrashReport::Thread;
using Frame = StoredCrashReport::Frame;
using Register = StoredCrashReport::Register;
using Image = StoredCrashReport::Image;

// Counts brackets outside texts over the raw bytes, so that a deeply nested input is refused before anything
// parses it. Closing brackets may take the count below zero; that is no error here (the parse refuses it).
bool nestingWithinBounds(QByteArrayView data)
{
    qsizetype depth = 0;
    bool inText = false;
    bool escaped = false;
    // Only bytes outside texts count: in ["x["] the bracket within the text is skipped, so the
    // depth peaks at 1, and a backslash makes the next byte, a quote included, part of the text.
    for (const char c : data) {
        if (inText) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inText = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inText = true;
            break;
        case '[':
        case '{':
            // Refused as soon as the depth exceeds maximumNesting, without scanning the rest.
            if (++depth > maximumNesting) {
                return false;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

// Indents the JSON writer's output: each open container pushes a flag that stays true until its
// first member, so separate() puts commas only between members and close() breaks a line only
// before the bracket of a non-empty container, which gives {} and [] for empty ones.
class PrettyDocument
{
public:
    explicit PrettyDocument(JsonWriter &writer)
        : m_writer(writer)
    {}

    void beginObject() { open("{"); }
    void endObject() { close("}"); }
    void beginArray() { open("["); }
    void endArray() { close("]"); }

    // Keys are constants of this file: plain ASCII that needs no escaping.
    JsonWriter &key(const char *name)
    {
        separate();
        return m_writer.raw("\"").raw(name).raw("\": ");
    }
    JsonWriter &element()
    {
        separate();
        return m_writer;
    }

    // Absent values write neither key nor value, so the key is left out of the output.
    void text(const char *name, const std::optional<QString> &value)
    {
        if (value) {
            key(name).string(*value);
        }
    }
    void number(const char *name, const std::optional<quint64> &value)
    {
        if (value) {
            key(name).unsignedInteger(*value);
        }
    }

private:
    void open(const char *bracket)
    {
        m_writer.raw(bracket);
        m_empty.push_back(true);
    }
    void separate()
    {
        if (!m_empty.back()) {
            m_writer.raw(",");
        }
        m_empty.back() = false;
        // The line break indents by the number of containers still open.
        m_writer.lineBreak(int(m_empty.size()));
    }
    void close(const char *bracket)
    {
        const bool empty = m_empty.back();
        m_empty.pop_back();
        if (!empty) {
            m_writer.lineBreak(int(m_empty.size()));
        }
        m_writer.raw(bracket);
    }

    JsonWriter &m_writer;
    std::vector<bool> m_empty;
};

// Keys are written in alphabetical order by hand; registers and triggered appear only when the
// thread has them.
void writeThread(PrettyDocument &document, const Thread &thread)
{
    document.beginObject();
    document.key("frames");
    document.beginArray();
    for (const Frame &frame : *thread.frames) {
        document.element();
        document.beginObject();
        document.number("imageIndex", frame.imageIndex);
        document.number("imageOffset", frame.imageOffset);
        document.text("symbol", frame.symbol);
        document.number("symbolLocation", frame.symbolLocation);
        document.endObject();
    }
    document.endArray();
    if (thread.registers) {
        document.key("registers");
        document.beginArray();
        for (const Register &item : *thread.registers) {
            document.element();
            document.beginObject();
            document.text("name", item.name);
            document.number("value", item.value);
            document.endObject();
        }
        document.endArray();
    }
    if (thread.triggered) {
        document.key("triggered").raw(*thread.triggered ? "true" : "false");
    }
    document.endObject();
}

// Writes the checked report with its keys in sorted order; nothing once it outgrows the size limit.
std::optional<QByteArray> written(const StoredCrashReport &report)
{
    const std::vector<Thread> &threads = *report.threads;
    JsonWriter writer(64 * 1024);
    PrettyDocument document(writer);
    document.beginObject();

    document.key("bundleInfo");
    document.beginObject();
    // The identifier comes from ProductIdentity rather than from the report; project() has already
    // required the two to be equal.
    document.key("CFBundleIdentifier").string(ProductIdentity::bundleIdentifier);
    document.text("CFBundleShortVersionString", report.bundleInfo->shortVersion);
    document.text("CFBundleVersion", report.bundleInfo->version);
    document.endObject();

    document.text("captureTime", report.captureTime);
    document.text("cpuType", report.cpuType);
    if (report.exception) {
        document.key("exception");
        document.beginObject();
        document.number("address", report.exception->address);
        document.text("code", report.exception->code);
        document.text("signal", report.exception->signal);
        document.text("type", report.exception->type);
        document.endObject();
    }
    // A faulting thread index past the last thread is left out instead of refusing the report.
    if (report.faultingThread && *report.faultingThread < threads.size()) {
        document.number("faultingThread", report.faultingThread);
    }
    document.key("format").string(format);
    if (report.osVersion) {
        document.key("osVersion");
        document.beginObject();
        document.text("build", report.osVersion->build);
        document.text("releaseType", report.osVersion->releaseType);
        document.text("train", report.osVersion->train);
        document.endObject();
    }

    document.key("threads");
    document.beginArray();
    for (const Thread &thread : threads) {
        document.element();
        writeThread(document, thread);
        // Symbols and register names can make the output larger than its input: stop as soon as it is too large.
        if (writer.bytes().size() > maximumReportBytes) {
            return std::nullopt;
        }
    }
    document.endArray();

    document.key("usedImages");
    document.beginArray();
    for (const Image &image : *report.images) {
        document.element();
        document.beginObject();
        document.text("arch", image.arch);
        document.key("base").unsignedInteger(image.base);
        document.text("name", image.name);
        document.key("size").unsignedInteger(image.size);
        document.key("uuid").string(image.uuid);
        document.endObject();
    }
    document.endArray();
    document.endObject();

    // The checks inside the thread loop catch growth early; this one also covers the images
    // written after it.
    if (writer.bytes().size() > maximumReportBytes) {
        return std::nullopt;
    }
    return writer.bytes();
}

} // namespace

CrashReportResult<QByteArray> project(QByteArrayView data)
{
    // Done before any parsing, so deep nesting costs only one linear scan.
    if (!nestingWithinBounds(data)) {
        return CrashReportFailure::unsupported;
    }

    std::optional<StoredCrashReport> report = StoredCrashReport::read(data);
    // The report may instead follow a header line: the header is read only for its bundle
    // identifier, and the rest after the first line feed is parsed as the report.
    if (!report) {
        const qsizetype lineFeed = data.indexOf('\n');
        if (lineFeed < 0) {
            return CrashReportFailure::malformed;
        }
        // Outer empty when the header cannot be read, inner empty when it carries no identifier;
        // only a present identifier of another product refuses the report, and only once the body
        // has parsed.
        const std::optional<std::optional<QString>> headerBundleId =
            StoredCrashReport::readHeaderBundleId(data.first(lineFeed));
        if (!headerBundleId) {
            return CrashReportFailure::malformed;
        }
        report = StoredCrashReport::read(data.sliced(lineFeed + 1));
        if (!report) {
            return CrashReportFailure::malformed;
        }
        if (*headerBundleId && **headerBundleId != ProductIdentity::bundleIdentifier) {
            return CrashReportFailure::wrongApp;
        }
    }

    // An empty top-level object or empty bundle info counts as another product's report, as does a
    // different identifier.
    if (report->memberCount == 0 || !report->bundleInfo || report->bundleInfo->memberCount == 0 ||
        report->bundleInfo->identifier != ProductIdentity::bundleIdentifier) {
        return CrashReportFailure::wrongApp;
    }
    if (!report->threads || !report->images || report->images->empty()) {
        return CrashReportFailure::unsupported;
    }
    const quint64 imageCount = report->images->size();
    // Every frame must point at an existing image before anything is written.
    for (const Thread &thread : *report->threads) {
        for (const Frame &frame : *thread.frames) {
            if (*frame.imageIndex >= imageCount) {
                return CrashReportFailure::unsupported;
            }
        }
    }

    std::optional<QByteArray> reviewed = written(*report);
    if (!reviewed) {
        // A report that passed every check can still fail here when its written form exceeds
        // maximumReportBytes.
        return CrashReportFailure::oversized;
    }
    return *std::move(reviewed);
}

// Accepts a decimal integer whose fraction, if any, is only zeros, and a minus sign only for zero:
// 12 and 12.000 give 12, -0 and -0.0 give 0, while 12., 12.5, -3, +5, 1e3 and values above 2^64-1
// give nothing.
std::optional<quint64> unsignedValue(QByteArrayView token)
{
    const char *p = token.data();
    const char *end = p + token.size();
    const bool negative = p < end && *p == '-';
    if (negative) {
        ++p;
    }
    quint64 value = 0;
    const std::from_chars_result integer = std::from_chars(p, end, value);
    if (integer.ec != std::errc() || integer.ptr == p) {
        return std::nullopt;
    }
    p = integer.ptr;
    // A dot must be followed by digits; any nonzero digit is left over and fails the end check.
    if (p < end && *p == '.') {
        ++p;
        if (p == end) {
            return std::nullopt;
        }
        while (p < end && *p == '0') {
            ++p;
        }
    }
    if (p != end || (negative && value != 0)) {
        return std::nullopt;
    }
    return value;
}

// Refuses path separators, control or format characters, and texts longer than maximumTextBytes in
// UTF-8.
bool isCopyableText(const QString &text)
{
    qsizetype utf8Bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c == u'/' || c == u'\\') {
            return false;
        }
        // A valid surrogate pair is judged and counted as one code point of 4 bytes; a lone
        // surrogate stays a single unit counted as 3 bytes.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format) {
            return false;
        }
        // For example, é adds 2 bytes and 中 adds 3.
        utf8Bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return utf8Bytes <= maximumTextBytes;
}

} // namespace QuilletKit::CrashReportProjection
