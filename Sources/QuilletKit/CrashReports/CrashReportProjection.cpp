#include "QuilletKit/CrashReports/CrashReportProjection.h"

#include "QuilletKit/Platform/JsonScanner.h"
#include "QuilletKit/Platform/JsonWriter.h"
#include "QuilletKit/Runtime/ProductIdentity.h"

#include <charconv>
#include <vector>

namespace QuilletKit::CrashReportProjection {

namespace {

using Type = JsonScanner::Type;

// What the reviewed report keeps of the input, already redacted. Every list is bounded while it is read, so a
// hostile input cannot make this grow beyond the report's own limits.
struct Image
{
    QString uuid;
    quint64 base = 0;
    quint64 size = 0;
    std::optional<QString> name;
    std::optional<QString> arch;
};

struct Frame
{
    std::optional<quint64> imageIndex;
    std::optional<quint64> imageOffset;
    std::optional<QString> symbol;
    std::optional<quint64> symbolLocation;
};

struct Register
{
    std::optional<QString> name;
    std::optional<quint64> value;
};

struct Thread
{
    // Empty when missing or unusable: the report is then refused.
    std::optional<std::vector<Frame>> frames;
    std::optional<bool> triggered;
    // Left out when not a list of objects; a list over its limit or with an unusable value refuses the report.
    std::optional<std::vector<Register>> registers;
    bool registersRefused = false;
};

struct BundleInfo
{
    qsizetype memberCount = 0;
    std::optional<QString> identifier;
    std::optional<QString> shortVersion;
    std::optional<QString> version;
};

struct OsVersion
{
    std::optional<QString> build;
    std::optional<QString> releaseType;
    std::optional<QString> train;
};

struct Exception
{
    std::optional<quint64> address;
    std::optional<QString> code;
    std::optional<QString> signal;
    std::optional<QString> type;
};

struct Report
{
    qsizetype memberCount = 0;
    std::optional<BundleInfo> bundleInfo;
    // Empty when missing or outside the rules: the report is then refused.
    std::optional<std::vector<Thread>> threads;
    std::optional<std::vector<Image>> images;
    std::optional<QString> cpuType;
    std::optional<QString> captureTime;
    std::optional<OsVersion> osVersion;
    std::optional<Exception> exception;
    std::optional<quint64> faultingThread;
};

// Counts brackets outside texts over the raw bytes, so that a deeply nested input is refused before anything
// parses it. Closing brackets may take the count below zero; that is no error here (the parse refuses it).
bool nestingWithinBounds(QByteArrayView data)
{
    qsizetype depth = 0;
    bool inText = false;
    bool escaped = false;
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

bool isUuidText(const QString &text)
{
    if (text.size() != 36) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') {
                return false;
            }
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// Readers of one value: anything of another type is consumed and yields nothing. Each occurrence of a key
// replaces what an earlier one gave, as a parsed object keeps the last.
std::optional<QString> readText(JsonScanner &scanner)
{
    if (scanner.peek() == Type::string) {
        return scanner.string();
    }
    scanner.skipValue();
    return std::nullopt;
}

std::optional<QString> readCopyableText(JsonScanner &scanner)
{
    std::optional<QString> text = readText(scanner);
    if (text && !isCopyableText(*text)) {
        return std::nullopt;
    }
    return text;
}

std::optional<quint64> readUnsigned(JsonScanner &scanner)
{
    if (scanner.peek() == Type::number) {
        const std::optional<QByteArrayView> token = scanner.numberToken();
        return token ? unsignedValue(*token) : std::nullopt;
    }
    scanner.skipValue();
    return std::nullopt;
}

std::optional<bool> readBoolean(JsonScanner &scanner)
{
    if (scanner.peek() == Type::boolean) {
        return scanner.boolean();
    }
    scanner.skipValue();
    return std::nullopt;
}

// Walks the members of the object at the cursor, handing each key to `member`, which must consume the value.
template<typename Member>
qsizetype readObject(JsonScanner &scanner, Member member)
{
    qsizetype count = 0;
    if (!scanner.beginObject()) {
        return 0;
    }
    while (const std::optional<QByteArray> key = scanner.nextKey()) {
        ++count;
        member(*key);
    }
    return count;
}

// Reads an array whose elements must all be objects, at most `limit` of them; `element` consumes one object and
// answers whether it was usable. Nothing when the value is no such array; the rest is still consumed.
template<typename T, typename Element>
std::optional<std::vector<T>> readObjectList(JsonScanner &scanner, qsizetype limit, Element element)
{
    if (scanner.peek() != Type::array) {
        scanner.skipValue();
        return std::nullopt;
    }
    scanner.beginArray();
    std::vector<T> items;
    bool usable = true;
    while (scanner.nextElement()) {
        if (!usable || scanner.peek() != Type::object || qsizetype(items.size()) == limit) {
            usable = false;
            scanner.skipValue();
            continue;
        }
        T item;
        usable = element(scanner, item);
        items.push_back(std::move(item));
    }
    if (!usable) {
        return std::nullopt;
    }
    return items;
}

bool readImage(JsonScanner &scanner, Image &image)
{
    std::optional<QString> uuid;
    std::optional<quint64> base;
    std::optional<quint64> size;
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "uuid") {
            uuid = readText(scanner);
        } else if (key == "base") {
            base = readUnsigned(scanner);
        } else if (key == "size") {
            size = readUnsigned(scanner);
        } else if (key == "name") {
            image.name = readCopyableText(scanner);
        } else if (key == "arch") {
            image.arch = readCopyableText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    if (!uuid || !isUuidText(*uuid) || !base || !size) {
        return false;
    }
    image.uuid = *uuid;
    image.base = *base;
    image.size = *size;
    return true;
}

bool readFrame(JsonScanner &scanner, Frame &frame)
{
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "imageIndex") {
            frame.imageIndex = readUnsigned(scanner);
        } else if (key == "imageOffset") {
            frame.imageOffset = readUnsigned(scanner);
        } else if (key == "symbol") {
            frame.symbol = readCopyableText(scanner);
        } else if (key == "symbolLocation") {
            frame.symbolLocation = readUnsigned(scanner);
        } else {
            scanner.skipValue();
        }
    });
    // The image index is checked against the images once the whole report is read.
    return frame.imageIndex && frame.imageOffset;
}

void readRegisters(JsonScanner &scanner, Thread &thread)
{
    thread.registers.reset();
    thread.registersRefused = false;
    if (scanner.peek() != Type::array) {
        scanner.skipValue();
        return;
    }
    // Whether every element is an object decides first (otherwise the list is simply left out), so the whole
    // array is walked, keeping no more than the limit plus one.
    scanner.beginArray();
    std::vector<Register> registers;
    qsizetype count = 0;
    bool allObjects = true;
    while (scanner.nextElement()) {
        if (scanner.peek() != Type::object) {
            allObjects = false;
            scanner.skipValue();
            continue;
        }
        ++count;
        if (count > maximumRegisters) {
            scanner.skipValue();
            continue;
        }
        Register item;
        readObject(scanner, [&](const QByteArray &key) {
            if (key == "value") {
                item.value = readUnsigned(scanner);
            } else if (key == "name") {
                item.name = readCopyableText(scanner);
            } else {
                scanner.skipValue();
            }
        });
        registers.push_back(std::move(item));
    }
    if (!allObjects) {
        return;
    }
    if (count > maximumRegisters) {
        thread.registersRefused = true;
        return;
    }
    for (const Register &item : registers) {
        if (!item.value) {
            thread.registersRefused = true;
            return;
        }
    }
    thread.registers = std::move(registers);
}

// `frameBudget`: how many frames all threads together may still have.
bool readThread(JsonScanner &scanner, Thread &thread, qsizetype frameBudget)
{
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "frames") {
            thread.frames = readObjectList<Frame>(scanner, frameBudget, readFrame);
        } else if (key == "triggered") {
            thread.triggered = readBoolean(scanner);
        } else if (key == "registers") {
            readRegisters(scanner, thread);
        } else {
            scanner.skipValue();
        }
    });
    return thread.frames && !thread.registersRefused;
}

std::optional<std::vector<Thread>> readThreads(JsonScanner &scanner)
{
    qsizetype frameTotal = 0;
    std::optional<std::vector<Thread>> threads =
        readObjectList<Thread>(scanner, maximumThreads, [&frameTotal](JsonScanner &scanner, Thread &thread) {
            if (!readThread(scanner, thread, maximumFrames - frameTotal)) {
                return false;
            }
            frameTotal += qsizetype(thread.frames->size());
            return true;
        });
    if (!threads || threads->empty() || frameTotal == 0) {
        return std::nullopt;
    }
    return threads;
}

BundleInfo readBundleInfo(JsonScanner &scanner)
{
    BundleInfo info;
    info.memberCount = readObject(scanner, [&](const QByteArray &key) {
        if (key == "CFBundleIdentifier") {
            info.identifier = readText(scanner);
        } else if (key == "CFBundleShortVersionString") {
            info.shortVersion = readCopyableText(scanner);
        } else if (key == "CFBundleVersion") {
            info.version = readCopyableText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    return info;
}

OsVersion readOsVersion(JsonScanner &scanner)
{
    OsVersion version;
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "build") {
            version.build = readCopyableText(scanner);
        } else if (key == "releaseType") {
            version.releaseType = readCopyableText(scanner);
        } else if (key == "train") {
            version.train = readCopyableText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    return version;
}

Exception readException(JsonScanner &scanner)
{
    Exception exception;
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "address") {
            exception.address = readUnsigned(scanner);
        } else if (key == "code") {
            exception.code = readCopyableText(scanner);
        } else if (key == "signal") {
            exception.signal = readCopyableText(scanner);
        } else if (key == "type") {
            exception.type = readCopyableText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    return exception;
}

// An optional object: anything else under the key leaves it out.
template<typename T, typename Read>
std::optional<T> readOptionalObject(JsonScanner &scanner, Read read)
{
    if (scanner.peek() != Type::object) {
        scanner.skipValue();
        return std::nullopt;
    }
    return read(scanner);
}

// The report when `data` is exactly one JSON object; nothing when it is not valid JSON or not an object.
std::optional<Report> readReport(QByteArrayView data)
{
    JsonScanner scanner(data);
    if (scanner.peek() != Type::object) {
        return std::nullopt;
    }
    Report report;
    report.memberCount = readObject(scanner, [&](const QByteArray &key) {
        if (key == "bundleInfo") {
            report.bundleInfo = readOptionalObject<BundleInfo>(scanner, readBundleInfo);
        } else if (key == "threads") {
            report.threads = readThreads(scanner);
        } else if (key == "usedImages") {
            report.images = readObjectList<Image>(scanner, maximumImages, readImage);
        } else if (key == "cpuType") {
            report.cpuType = readCopyableText(scanner);
        } else if (key == "captureTime") {
            report.captureTime = readCopyableText(scanner);
        } else if (key == "osVersion") {
            report.osVersion = readOptionalObject<OsVersion>(scanner, readOsVersion);
        } else if (key == "exception") {
            report.exception = readOptionalObject<Exception>(scanner, readException);
        } else if (key == "faultingThread") {
            report.faultingThread = readUnsigned(scanner);
        } else {
            scanner.skipValue();
        }
    });
    if (!scanner.finish()) {
        return std::nullopt;
    }
    return report;
}

// The header line's "bundleID" when it is text; nothing when the header is no JSON object.
std::optional<std::optional<QString>> readHeaderBundleId(QByteArrayView header)
{
    JsonScanner scanner(header);
    if (scanner.peek() != Type::object) {
        return std::nullopt;
    }
    std::optional<QString> bundleId;
    readObject(scanner, [&](const QByteArray &key) {
        if (key == "bundleID") {
            bundleId = readText(scanner);
        } else {
            scanner.skipValue();
        }
    });
    if (!scanner.finish()) {
        return std::nullopt;
    }
    return bundleId;
}

// Writes containers one member per line; the writer writes the values.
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
std::optional<QByteArray> written(const Report &report)
{
    const std::vector<Thread> &threads = *report.threads;
    JsonWriter writer(64 * 1024);
    PrettyDocument document(writer);
    document.beginObject();

    document.key("bundleInfo");
    document.beginObject();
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

    if (writer.bytes().size() > maximumReportBytes) {
        return std::nullopt;
    }
    return writer.bytes();
}

} // namespace

CrashReportResult<QByteArray> project(QByteArrayView data)
{
    if (!nestingWithinBounds(data)) {
        return CrashReportFailure::unsupported;
    }

    std::optional<Report> report = readReport(data);
    if (!report) {
        const qsizetype lineFeed = data.indexOf('\n');
        if (lineFeed < 0) {
            return CrashReportFailure::malformed;
        }
        const std::optional<std::optional<QString>> headerBundleId = readHeaderBundleId(data.first(lineFeed));
        if (!headerBundleId) {
            return CrashReportFailure::malformed;
        }
        report = readReport(data.sliced(lineFeed + 1));
        if (!report) {
            return CrashReportFailure::malformed;
        }
        if (*headerBundleId && **headerBundleId != ProductIdentity::bundleIdentifier) {
            return CrashReportFailure::wrongApp;
        }
    }

    if (report->memberCount == 0 || !report->bundleInfo || report->bundleInfo->memberCount == 0 ||
        report->bundleInfo->identifier != ProductIdentity::bundleIdentifier) {
        return CrashReportFailure::wrongApp;
    }
    if (!report->threads || !report->images) {
        return CrashReportFailure::unsupported;
    }
    const quint64 imageCount = report->images->size();
    for (const Thread &thread : *report->threads) {
        for (const Frame &frame : *thread.frames) {
            if (*frame.imageIndex >= imageCount) {
                return CrashReportFailure::unsupported;
            }
        }
    }

    std::optional<QByteArray> reviewed = written(*report);
    if (!reviewed) {
        return CrashReportFailure::oversized;
    }
    return *std::move(reviewed);
}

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

bool isCopyableText(const QString &text)
{
    qsizetype utf8Bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (c == u'/' || c == u'\\') {
            return false;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format) {
            return false;
        }
        utf8Bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return utf8Bytes <= maximumTextBytes;
}

} // namespace QuilletKit::CrashReportProjection
