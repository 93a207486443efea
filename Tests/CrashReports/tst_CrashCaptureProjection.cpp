/*
 * Checks how CrashCaptureProjection turns an encoded crash capture into compact JSON, and when it
 * refuses one. Each case starts from validReport and changes one part. bytesOf encodes the result
 * with CrashCapture::encodeReport, and the local project helper projects those bytes. That helper
 * folds the failure alternative into an empty optional, so a refused capture compares as nothing.
 * One case compares the whole output byte for byte, the others pick single keys out of the parsed
 * object, and the last group calls formattedUUID directly.
 */
#include "QuilletKit/CrashReports/CrashCaptureProjection.h"

#include "CrashCapture/ReportCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace QuilletKit;
using CrashCapture::Report;

namespace {

// A capture as the crash handler writes one: one crashed thread whose frames lie in the second of three images.
Report validReport()
{
    Report report;
    report.application = CrashCapture::ApplicationInfo{"com.harbrook.verrow", "1.2.4", std::nullopt};
    report.system =
        CrashCapture::SystemInfo{CrashCapture::Timestamp{1781258400, 123}, "Linux 6.1.0", std::nullopt, std::nullopt};
    report.signal = CrashCapture::SignalInfo{"SIGSEGV", "SEGV_MAPERR", 0};
    // The first image holds no frame address, so it is left out of usedImages and the second image
    // becomes index 0 there.
    report.images = {
        {0x1000, 0x1000, "/usr/lib/libunused.so", {}, std::nullopt},
        {0x400000, 0x10000, "/opt/verrow/bin/verrow", {}, std::nullopt},
    };
    // One crashed thread with a single frame at 0x400100, which lies 0x400100 - 0x400000 = 256
    // bytes into the second image; its registers stay unset.
    report.threads = {{true, {{0x400100, std::nullopt}}, std::nullopt}};
    return report;
}

QByteArray bytesOf(const Report &report)
{
    const std::string bytes = CrashCapture::encodeReport(report);
    // The explicit size keeps every encoded byte, including zero bytes that a C-string constructor
    // would stop at.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::optional<QByteArray> project(const QByteArray &capture)
{
    auto result = CrashCaptureProjection::project(capture);
    // project returns either the JSON bytes or a Failure; keeping only the bytes lets callers
    // compare two projections, or test for refusal, with one optional.
    if (const auto *json = std::get_if<QByteArray>(&result)) {
        return *json;
    }
    return std::nullopt;
}

QJsonObject projectedObject(const Report &report)
{
    const std::optional<QByteArray> json = project(bytesOf(report));
    // A refused capture gives an empty object, so later key lookups read undefined values instead
    // of failing to parse.
    return json ? QJsonDocument::fromJson(*json).object() : QJsonObject();
}

QJsonArray framesOf(const QJsonObject &root, int thread = 0)
{
    // Chained QJsonValue lookups yield Undefined for a missing key or index, so a missing thread
    // gives an empty array rather than an error.
    return root[QStringLiteral("threads")][thread][QStringLiteral("frames")].toArray();
}

// Unknown fields are skipped by the decoder, so a record of one can bring a capture to any size.
QByteArray paddedTo(QByteArray capture, qsizetype size)
{
    // Encodes seven bits per byte, low bits first, setting the high bit on every byte but the
    // last; for example 8002 becomes 0xC2 0x3E.
    const auto varint = [](quint64 value) {
        QByteArray out;
        do {
            const char byte = char(value & 0x7F);
            value >>= 7;
            out.append(value != 0 ? char(byte | 0x80) : byte);
        } while (value != 0);
        return out;
    };
    // Field number 1000 shifted left by three, with type 2 meaning a length followed by that many
    // bytes; the value 8002 takes two varint bytes.
    const QByteArray tag = varint((1000 << 3) | 2);
    // Three bytes are set aside for the length varint. For a size of 2097152 the payload lies
    // between 16384 and 2097151, where its varint is exactly three bytes, so the result is exactly
    // size bytes long; the arithmetic holds only for such payloads.
    qsizetype payload = size - capture.size() - tag.size() - 3;
    capture += tag + varint(quint64(payload)) + QByteArray(payload, 'x');
    return capture;
}

} // namespace

Q_DECLARE_METATYPE(Report)

class tst_CrashCaptureProjection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesCompactSortedJsonWithExactNumbers();
    // Each _data slot fills the table of rows that QtTest runs its same-named test against, once
    // per row.
    void refusesCapturesItCannotProject_data();
    void refusesCapturesItCannotProject();
    void capturesUpToTwoMebibytesAreRead();
    void framesReferToTheFirstUsedImageHoldingThem_data();
    void framesReferToTheFirstUsedImageHoldingThem();
    void faultingThreadIsTheFirstCrashed();
    void processorTypeIsNamedWhenKnown_data();
    void processorTypeIsNamedWhenKnown();
    void imageUuidComesFromTheFirst16BytesOfTheBuildId_data();
    void imageUuidComesFromTheFirst16BytesOfTheBuildId();
    void formattedUUIDOnlyHyphenatesThirtyTwoCharacters_data();
    void formattedUUIDOnlyHyphenatesThirtyTwoCharacters();
};

void tst_CrashCaptureProjection::writesCompactSortedJsonWithExactNumbers()
{
    Report report = validReport();
    // The optional fields are filled in so that every key the projection can write appears in the
    // expected text.
    report.application->marketingVersion = "1.2";
    report.system->operatingSystemBuild = "#1 SMP";
    report.system->operatingSystemVersion = "Debian GNU/Linux 12";
    // 0x1000007 is the processor type that the projection names X86-64, as the
    // processorTypeIsNamedWhenKnown rows also show.
    report.system->processor = CrashCapture::ProcessorInfo{0x1000007};
    // The largest 64-bit value must come out as the exact integer 18446744073709551615, not
    // rounded through a double.
    report.signal->address = 0xFFFFFFFFFFFFFFFF;
    report.exception = CrashCapture::ExceptionInfo{"fault/trap"};
    // The 20 build-id bytes are all 0xAB, so their first 16 give the same hex text as the uuid
    // field set next; this case alone does not tell the two sources apart.
    report.images[1].buildId = std::vector<std::uint8_t>(20, 0xAB);
    report.images[1].uuid = "ABABABABABABABABABABABABABABABAB";
    // Frame one lies 0x400100 - 0x4000F0 = 16 bytes past its symbol, giving symbolLocation 16.
    // Frame two's symbol starts after its address, so symbolLocation is left out. Frame three lies
    // in no image, so it refers to the Unmapped address entry at index 1 and keeps its whole
    // address as the offset.
    report.threads[0].frames = {{0x400100, CrashCapture::SymbolInfo{"main", 0x4000F0}},
                                {0x400200, CrashCapture::SymbolInfo{"later", 0x400300}},
                                {0xFFFFFFFFFFFFFFF0, std::nullopt}};
    // A register without a name is written as null, and 0x8000000000000001 must print exactly as
    // 9223372036854775809.
    report.threads[0].registers =
        std::vector<CrashCapture::Register>{{"rip", 0x400100}, {std::nullopt, 0x8000000000000001}};

    const std::optional<QByteArray> json = project(bytesOf(report));

    QVERIFY(json);
    // Keys are sorted and no spaces are written, slashes are escaped as \/, and the capture time
    // drops the 123 milliseconds. usedImages ends with an Unmapped address entry of base 0, size 0
    // and zero uuid, which the framesRefer rows show even when every frame is mapped.
    QCOMPARE(*json,
             QByteArrayLiteral(
                 R"({"bundleInfo":{"CFBundleIdentifier":"com.harbrook.verrow","CFBundleShortVersionString":"1.2",)"
                 R"("CFBundleVersion":"1.2.4"},"captureTime":"2026-06-12 10:00:00 +0000","cpuType":"X86-64",)"
                 R"("exception":{"address":18446744073709551615,"code":"SEGV_MAPERR","signal":"SIGSEGV",)"
                 R"("type":"fault\/trap"},"faultingThread":0,"osVersion":{"build":"#1 SMP",)"
                 R"("train":"Debian GNU\/Linux 12"},"threads":[{"frames":[{"imageIndex":0,"imageOffset":256,)"
                 R"("symbol":"main","symbolLocation":16},{"imageIndex":0,"imageOffset":512,"symbol":"later"},)"
                 R"({"imageIndex":1,"imageOffset":18446744073709551600}],"registers":[{"name":"rip",)"
                 R"("value":4194560},{"name":null,"value":9223372036854775809}],"triggered":true}],)"
                 R"("usedImages":[{"base":4194304,"name":"verrow","size":65536,)"
                 R"("uuid":"ABABABAB-ABAB-ABAB-ABAB-ABABABABABAB"},{"base":0,"name":"Unmapped address","size":0,)"
                 R"("uuid":"00000000-0000-0000-0000-000000000000"}]})"));
}

void tst_CrashCaptureProjection::refusesCapturesItCannotProject_data()
{
    QTest::addColumn<QByteArray>("capture");

    // Each row starts from a fresh validReport and applies one change, so a refusal can only come
    // from that change.
    const auto row = [](const char *name, const std::function<void(Report &)> &change) {
        Report report = validReport();
        change(report);
        QTest::newRow(name) << bytesOf(report);
    };
    // Empty bytes, and bytes that are JSON but not an encoded capture, are refused with the same
    // description as a decoded capture that breaks a rule.
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("not a capture") << QByteArrayLiteral("{\"bundleInfo\":{}}");
    row("another application", [](Report &r) { r.application->identifier = "com.harbrook.other"; });
    // The identifier must match exactly; here only the case of one letter differs.
    row("the identifier in other letter case", [](Report &r) { r.application->identifier = "com.harbrook.Verrow"; });
    row("no application information", [](Report &r) { r.application.reset(); });
    row("no application version", [](Report &r) { r.application->version.reset(); });
    row("no system information", [](Report &r) { r.system.reset(); });
    row("no timestamp", [](Report &r) { r.system->timestamp.reset(); });
    // A timestamp that the row name places past year 9999 is refused just like a missing one.
    row("a timestamp past year 9999", [](Report &r) { r.system->timestamp->secondsSinceEpoch = 253402300800; });
    row("no operating-system version", [](Report &r) { r.system->operatingSystemVersion.reset(); });
    row("no signal information", [](Report &r) { r.signal.reset(); });
    row("no signal name", [](Report &r) { r.signal->name.reset(); });
    row("no signal code", [](Report &r) { r.signal->code.reset(); });
    row("no images", [](Report &r) { r.images.clear(); });
    row("no threads", [](Report &r) { r.threads.clear(); });
    // Threads exist but none is marked crashed, and that alone refuses the capture.
    row("no crashed thread", [](Report &r) { r.threads[0].crashed = false; });
    // These rows each sit one past a count: 129 threads, 8193 frames in one thread, 129 registers
    // and 513 images are all refused.
    row("more threads than a capture holds", [](Report &r) {
        r.threads.resize(129, CrashCapture::Thread{true, {{0x400100, std::nullopt}}, std::nullopt});
    });
    row("more frames than a capture holds", [](Report &r) {
        r.threads[0].frames.resize(8193, CrashCapture::StackFrame{0x400100, std::nullopt});
    });
    row("more registers than a thread holds", [](Report &r) {
        r.threads[0].registers = std::vector<CrashCapture::Register>(129, CrashCapture::Register{"r", 1});
    });
    row("more images than a capture holds", [](Report &r) {
        r.images.resize(513, CrashCapture::Image{0x1000, 0x10, "/lib/x.so", {}, std::nullopt});
    });
    row("a symbol name beyond the text limit", [](Report &r) {
        // A 1024-character symbol name is refused; shorter names are not probed here.
        r.threads[0].frames[0].symbol = CrashCapture::SymbolInfo{std::string(1024, 's'), 0x400000};
    });
}

void tst_CrashCaptureProjection::refusesCapturesItCannotProject()
{
    QFETCH(QByteArray, capture);

    const auto result = CrashCaptureProjection::project(capture);

    // Every refusal, whatever its cause, carries the description invalidReport, so the rows cannot
    // tell causes apart from outside.
    QVERIFY(std::holds_alternative<CrashCaptureProjection::Failure>(result));
    QCOMPARE(CrashCaptureProjection::description(std::get<CrashCaptureProjection::Failure>(result)),
             QStringLiteral("invalidReport"));
}

void tst_CrashCaptureProjection::capturesUpToTwoMebibytesAreRead()
{
    const QByteArray capture = bytesOf(validReport());

    // The padding is a skipped record, so a capture of exactly 2097152 bytes projects to the same
    // JSON as the unpadded one, while one byte more is refused.
    const QByteArray atLimit = paddedTo(capture, 2097152);
    const QByteArray overLimit = paddedTo(capture, 2097153);

    QCOMPARE(atLimit.size(), 2097152);
    QCOMPARE(overLimit.size(), 2097153);
    QCOMPARE(project(atLimit), project(capture));
    QVERIFY(!project(overLimit));
}

void tst_CrashCaptureProjection::framesReferToTheFirstUsedImageHoldingThem_data()
{
    QTest::addColumn<std::vector<CrashCapture::Image>>("images");
    QTest::addColumn<quint64>("instructionPointer");
    QTest::addColumn<QStringList>("usedImages");
    QTest::addColumn<int>("imageIndex");
    QTest::addColumn<qint64>("imageOffset");

    // a.so covers 0x1000 to 0x10FF and b.so covers 0x2000 to 0x20FF, because base plus size is
    // already outside an image.
    const std::vector<CrashCapture::Image> twoImages = {{0x1000, 0x100, "/lib/a.so", {}, std::nullopt},
                                                        {0x2000, 0x100, "/lib/b.so", {}, std::nullopt}};
    const QStringList unmappedOnly{QStringLiteral("Unmapped address")};
    // Only images whose range holds a frame address appear in usedImages, so b.so alone comes
    // before Unmapped address and takes index 0.
    QTest::newRow("at an image's base") << twoImages << quint64(0x2000)
                                        << QStringList{QStringLiteral("b.so"), QStringLiteral("Unmapped address")} << 0
                                        << qint64(0);
    QTest::newRow("on the last byte") << twoImages << quint64(0x10FF)
                                      << QStringList{QStringLiteral("a.so"), QStringLiteral("Unmapped address")} << 0
                                      << qint64(0xFF);
    // 0x1100 is a.so's base plus size and so lies outside it. Unmapped address is then the only
    // entry, giving index 0, and the offset is the whole address.
    QTest::newRow("just past the end is unmapped")
        << twoImages << quint64(0x1100) << unmappedOnly << 0 << qint64(0x1100);
    QTest::newRow("below every image is unmapped") << twoImages << quint64(0x10) << unmappedOnly << 0 << qint64(0x10);
    // 0x1810 lies in both images, and the first one listed wins, giving offset 0x1810 - 0x1000 =
    // 0x810. inner.so still appears in usedImages because its range holds that address.
    QTest::newRow("overlapping images: the first")
        << std::vector<CrashCapture::Image>{{0x1000, 0x1000, "/lib/wide.so", {}, std::nullopt},
                                            {0x1800, 0x100, "/lib/inner.so", {}, std::nullopt}}
        << quint64(0x1810)
        << QStringList{QStringLiteral("wide.so"), QStringLiteral("inner.so"), QStringLiteral("Unmapped address")} << 0
        << qint64(0x810);
}

void tst_CrashCaptureProjection::framesReferToTheFirstUsedImageHoldingThem()
{
    QFETCH(std::vector<CrashCapture::Image>, images);
    QFETCH(quint64, instructionPointer);
    QFETCH(QStringList, usedImages);
    QFETCH(int, imageIndex);
    QFETCH(qint64, imageOffset);

    Report report = validReport();
    report.images = images;
    // The frame list is replaced by one frame, so imageIndex and the usedImages names come from
    // that frame alone.
    report.threads[0].frames = {{instructionPointer, std::nullopt}};

    const QJsonObject root = projectedObject(report);

    QStringList names;
    for (const QJsonValue &image : root[QStringLiteral("usedImages")].toArray()) {
        // Each name is the last component of the image path, so /lib/b.so gives b.so.
        names << image[QStringLiteral("name")].toString();
    }
    QCOMPARE(names, usedImages);
    const QJsonObject frame = framesOf(root).first().toObject();
    QCOMPARE(frame[QStringLiteral("imageIndex")].toInt(), imageIndex);
    QCOMPARE(frame[QStringLiteral("imageOffset")].toInteger(), imageOffset);
}

void tst_CrashCaptureProjection::faultingThreadIsTheFirstCrashed()
{
    Report report = validReport();
    // A quiet thread with no frames and unset registers is still projected; a crashed thread here
    // carries an empty register list instead.
    const CrashCapture::Thread quiet{false, {}, std::nullopt};
    const CrashCapture::Thread crashed{true, {{0x400100, std::nullopt}}, std::vector<CrashCapture::Register>{}};
    // With two crashed threads, faultingThread names index 1, the first of them, while both are
    // written as triggered.
    report.threads = {quiet, crashed, crashed};

    const QJsonObject root = projectedObject(report);

    QCOMPARE(root[QStringLiteral("faultingThread")].toInt(), 1);
    const QJsonArray threads = root[QStringLiteral("threads")].toArray();
    QCOMPARE(threads.size(), 3);
    // Unset registers leave the key out entirely, whereas an empty list is written as [].
    QVERIFY(!threads[0].toObject().contains(QStringLiteral("registers")));
    QCOMPARE(threads[0][QStringLiteral("triggered")].toBool(), false);
    QCOMPARE(threads[1][QStringLiteral("registers")].toArray(), QJsonArray());
    QCOMPARE(threads[2][QStringLiteral("triggered")].toBool(), true);
}

void tst_CrashCaptureProjection::processorTypeIsNamedWhenKnown_data()
{
    QTest::addColumn<std::optional<quint64>>("type");
    QTest::addColumn<QJsonValue>("cpuType");

    // QJsonObject::value returns Undefined for a missing key, so a report with no processor
    // information leaves cpuType out.
    QTest::newRow("none") << std::optional<quint64>() << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("x86-64") << std::optional<quint64>(0x1000007) << QJsonValue(QStringLiteral("X86-64"));
    QTest::newRow("arm64") << std::optional<quint64>(0x100000C) << QJsonValue(QStringLiteral("ARM-64"));
    // A type with no name is written as its decimal number inside a string.
    QTest::newRow("another") << std::optional<quint64>(7) << QJsonValue(QStringLiteral("7"));
}

void tst_CrashCaptureProjection::processorTypeIsNamedWhenKnown()
{
    QFETCH(std::optional<quint64>, type);
    QFETCH(QJsonValue, cpuType);

    Report report = validReport();
    if (type) {
        report.system->processor = CrashCapture::ProcessorInfo{*type};
    }

    QCOMPARE(projectedObject(report).value(QStringLiteral("cpuType")), cpuType);
}

void tst_CrashCaptureProjection::imageUuidComesFromTheFirst16BytesOfTheBuildId_data()
{
    QTest::addColumn<std::vector<std::uint8_t>>("buildId");
    QTest::addColumn<QString>("uuid");

    std::vector<std::uint8_t> twentyBytes;
    // The values i * 17 give 0x00, 0x11 … 0xFF for the first 16 bytes and 0x10, 0x21, 0x32, 0x43
    // after them. Only the first 16 reach the uuid, written upper-case and hyphenated 8-4-4-4-12.
    for (std::uint8_t i = 0; i < 20; ++i) {
        twentyBytes.push_back(std::uint8_t(i * 17));
    }
    QTest::newRow("a 20-byte build-id") << twentyBytes << QStringLiteral("00112233-4455-6677-8899-AABBCCDDEEFF");
    // A build-id shorter than 16 bytes yields the all-zero uuid, just as having none does.
    QTest::newRow("an 8-byte build-id") << std::vector<std::uint8_t>(8, 0x12)
                                        << QStringLiteral("00000000-0000-0000-0000-000000000000");
    QTest::newRow("none") << std::vector<std::uint8_t>() << QStringLiteral("00000000-0000-0000-0000-000000000000");
}

void tst_CrashCaptureProjection::imageUuidComesFromTheFirst16BytesOfTheBuildId()
{
    QFETCH(std::vector<std::uint8_t>, buildId);
    QFETCH(QString, uuid);

    Report report = validReport();
    // images[1] is the only image holding the frame, so it appears as usedImages[0].
    report.images[1].buildId = buildId;

    const QJsonObject root = projectedObject(report);

    QCOMPARE(root[QStringLiteral("usedImages")][0][QStringLiteral("uuid")].toString(), uuid);
}

void tst_CrashCaptureProjection::formattedUUIDOnlyHyphenatesThirtyTwoCharacters_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QString>("formatted");

    const QString zero = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // Any text other than exactly 32 characters, including none, becomes the zero uuid; 31 and 33
    // characters bracket that length.
    QTest::newRow("none") << std::optional<QString>() << zero;
    QTest::newRow("31 characters") << std::optional<QString>(QString(31, QLatin1Char('a'))) << zero;
    QTest::newRow("33 characters") << std::optional<QString>(QString(33, QLatin1Char('a'))) << zero;
    // Case is kept as given; the 32 characters are only split into groups of 8-4-4-4-12.
    QTest::newRow("32 in lower case stay lower case")
        << std::optional<QString>(QStringLiteral("0123456789abcdef0123456789abcdef"))
        << QStringLiteral("01234567-89ab-cdef-0123-456789abcdef");
}

void tst_CrashCaptureProjection::formattedUUIDOnlyHyphenatesThirtyTwoCharacters()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QString, formatted);

    QCOMPARE(CrashCaptureProjection::formattedUUID(text), formatted);
}

// Builds a main that runs the test object without a GUI application; the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_CrashCaptureProjection)
#include "tst_CrashCaptureProjection.moc"
