/*
 * Checks CrashReportProjection::project, which turns a captured crash report into a reviewed
 * report, and its number parser unsignedValue. One exact test pins the whole output for a capture
 * that mixes unknown fields, a path and 64-bit values, and checks that the output projects to
 * itself. The table tests change one field of the fixture's valid report and check whether that
 * field is kept, dropped or converted, or which named failure refuses the whole input. Inputs come
 * from CrashReportFixtures, and valueAt and outcome read the results back.
 */
#include "CrashReportFixtures.h"

#include "QuilletKit/CrashReports/CrashReportProjection.h"

#include <QtTest>

using namespace QuilletKit;
using namespace CrashReportFixtures;

namespace {

// "ok", or the name of the refusal.
QString outcome(const CrashReportResult<QByteArray> &result)
{
    // The name is compared with the refusals table's expected names, such as "malformed" or
    // "wrongApp".
    return result.isOk() ? QStringLiteral("ok") : failureName(result.error());
}

// The value at `path` in a reviewed report, or undefined.
QJsonValue valueAt(const QByteArray &reviewed, const QString &path)
{
    // A top-level array or broken text gives an empty object here, so every path then reads as
    // undefined.
    QJsonValue value = QJsonDocument::fromJson(reviewed).object();
    for (const QString &step : path.split(QLatin1Char('/'))) {
        bool isIndex = false;
        // Numeric steps index arrays, so "threads/0/frames/0/symbol" walks
        // threads[0].frames[0].symbol; a missing step gives undefined, and every later step stays
        // undefined.
        const int index = step.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(step);
    }
    return value;
}

QByteArray nested(int depth)
{
    // depth opening brackets followed by as many closing ones: nested(2) is "[[]]", two levels of
    // arrays.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// The valid report with `member` (a JSON member text) put first in its top-level object.
QByteArray withMember(const QByteArray &member)
{
    // Drops the valid report's opening brace and puts member first; this needs the report's bytes
    // to start with "{" and to hold at least one member so that the comma is right.
    return "{" + member + "," + bytes(validReport()).mid(1);
}

} // namespace

class tst_CrashReportProjection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheRedactedReviewedReport();
    void redaction_data();
    void redaction();
    void refusals_data();
    void refusals();
    void numberRule_data();
    void numberRule();
};

// One capture with a bit of everything: unknown fields go, a path goes, exact 64-bit values stay, keys are sorted
// and the document is pretty printed. The reviewed report is itself a report that projects to the same bytes.
void tst_CrashReportProjection::writesTheRedactedReviewedReport()
{
    // The members are out of order, "secret" is unknown, the first image's name is a path, one
    // register's name is null, and base and value hold the largest 64-bit value, which a double
    // cannot hold exactly.
    const QByteArray capture =
        R"j({"usedImages":[{"uuid":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","size":8192,)j"
        R"j("name":"\/usr\/lib\/libverrow.so","base":18446744073709551615,"arch":"x86_64"},)j"
        R"j({"uuid":"00000000-0000-0000-0000-000000000000","size":0,"name":"Unmapped address",)j"
        R"j("base":0}],"threads":[{"triggered":true,"registers":[{"value":18446744073709551615,)j"
        R"j("name":"rip"},{"value":1,"name":null}],"frames":[{"symbolLocation":4,"symbol":)j"
        R"j("crash(int)","imageOffset":16,"imageIndex":0},{"imageOffset":99,"imageIndex":1}]}],)j"
        R"j("secret":"\/home\/ada","faultingThread":0,"exception":{"type":"SIGSEGV",)j"
        R"j("signal":"SIGSEGV","code":"SEGV_MAPERR","address":0},"osVersion":{"train":"12",)j"
        R"j("build":"6.1.0-28"},"cpuType":"X86-64","captureTime":"2026-12-12 17:00:00 +0000",)j"
        R"j("bundleInfo":{"CFBundleVersion":"1.2.4","CFBundleIdentifier":"com.harbrook.verrow"}})j";

    const CrashReportResult<QByteArray> reviewed = CrashReportProjection::project(capture);
    QVERIFY(reviewed.isOk());
    // Unknown "secret", the path name and the null register name are gone, "format" is added, the
    // large values are exact, keys are sorted and the indent is two spaces.
    QCOMPARE(reviewed.value(), QByteArray(R"j({
  "bundleInfo": {
    "CFBundleIdentifier": "com.harbrook.verrow",
    "CFBundleVersion": "1.2.4"
  },
  "captureTime": "2026-12-12 17:00:00 +0000",
  "cpuType": "X86-64",
  "exception": {
    "address": 0,
    "code": "SEGV_MAPERR",
    "signal": "SIGSEGV",
    "type": "SIGSEGV"
  },
  "faultingThread": 0,
  "format": "Verrow reviewed crash report v1",
  "osVersion": {
    "build": "6.1.0-28",
    "train": "12"
  },
  "threads": [
    {
      "frames": [
        {
          "imageIndex": 0,
          "imageOffset": 16,
          "symbol": "crash(int)",
          "symbolLocation": 4
        },
        {
          "imageIndex": 1,
          "imageOffset": 99
        }
      ],
      "registers": [
        {
          "name": "rip",
          "value": 18446744073709551615
        },
        {
          "value": 1
        }
      ],
      "triggered": true
    }
  ],
  "usedImages": [
    {
      "arch": "x86_64",
      "base": 18446744073709551615,
      "size": 8192,
      "uuid": "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"
    },
    {
      "base": 0,
      "name": "Unmapped address",
      "size": 0,
      "uuid": "00000000-0000-0000-0000-000000000000"
    }
  ]
})j"));

    // The added "format" member is accepted on input, and the second pass changes no byte.
    const CrashReportResult<QByteArray> again = CrashReportProjection::project(reviewed.value());
    QVERIFY(again.isOk());
    QCOMPARE(again.value(), reviewed.value());
}

void tst_CrashReportProjection::redaction_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("input");
    QTest::addColumn<QJsonValue>("written");

    // Undefined stands for a field the projection leaves out of the reviewed report.
    const QJsonValue absent(QJsonValue::Undefined);
    const QString symbol = QStringLiteral("threads/0/frames/0/symbol");
    const QString location = QStringLiteral("threads/0/frames/0/symbolLocation");
    // 256 two-byte characters: 512 bytes of UTF-8.
    const QString fullLength = QString(256, QChar(0xE9));

    // 512 bytes is the longest symbol kept; a single added byte drops it.
    QTest::newRow("symbol of 512 bytes is kept") << symbol << QJsonValue(fullLength) << QJsonValue(fullLength);
    QTest::newRow("symbol of 513 bytes is left out") << symbol << QJsonValue(fullLength + u'x') << absent;
    QTest::newRow("image name with a path")
        << QStringLiteral("usedImages/0/name") << QJsonValue(QStringLiteral("/usr/lib/libverrow.so")) << absent;
    QTest::newRow("backslash") << symbol << QJsonValue(QStringLiteral("C:\\crash")) << absent;
    QTest::newRow("register name with a tab")
        << QStringLiteral("threads/0/registers/0/name") << QJsonValue(QStringLiteral("r\tip")) << absent;
    // U+202E is a Unicode format character, so the whole text is dropped.
    QTest::newRow("format character") << QStringLiteral("captureTime") << QJsonValue(QStringLiteral("2026\u202E-12"))
                                      << absent;
    QTest::newRow("non-ASCII text is kept")
        << QStringLiteral("osVersion/train") << QJsonValue(QStringLiteral("Bücherwurm 12"))
        << QJsonValue(QStringLiteral("Bücherwurm 12"));
    // A value of the wrong JSON type is dropped, not converted.
    QTest::newRow("text given as a number") << QStringLiteral("cpuType") << QJsonValue(7) << absent;
    QTest::newRow("triggered given as text")
        << QStringLiteral("threads/0/triggered") << QJsonValue(QStringLiteral("true")) << absent;
    QTest::newRow("address given as text")
        << QStringLiteral("exception/address") << QJsonValue(QStringLiteral("16")) << absent;
    // 3.0 is written as the integer 3, while 3.5, -3 and true are dropped.
    QTest::newRow("whole-valued fraction") << location << QJsonValue(3.0) << QJsonValue(3);
    QTest::newRow("fraction") << location << QJsonValue(3.5) << absent;
    QTest::newRow("negative") << location << QJsonValue(-3) << absent;
    QTest::newRow("Boolean is no number") << location << QJsonValue(true) << absent;
    // The valid report has a single thread, so index 1 points past it.
    QTest::newRow("faulting thread past the threads") << QStringLiteral("faultingThread") << QJsonValue(1) << absent;
    QTest::newRow("registers given as an object")
        << QStringLiteral("threads/0/registers") << QJsonValue(QJsonObject{{QStringLiteral("rip"), 1}}) << absent;
    QTest::newRow("registers holding a non-object")
        << QStringLiteral("threads/0/registers") << QJsonValue(QJsonArray{1}) << absent;
    // An empty list is kept as an empty list rather than dropped.
    QTest::newRow("empty registers stay an empty list")
        << QStringLiteral("threads/0/registers") << QJsonValue(QJsonArray()) << QJsonValue(QJsonArray());
    // An exception object whose only field is dropped is kept as {}.
    QTest::newRow("exception without a usable field is an empty object")
        << QStringLiteral("exception") << QJsonValue(QJsonObject{{QStringLiteral("code"), QStringLiteral("/x")}})
        << QJsonValue(QJsonObject());
    QTest::newRow("exception given as text")
        << QStringLiteral("exception") << QJsonValue(QStringLiteral("SIGSEGV")) << absent;
    QTest::newRow("the identifier is ours, not a copy")
        << QStringLiteral("bundleInfo/CFBundleIdentifier") << QJsonValue(QStringLiteral("com.harbrook.verrow"))
        << QJsonValue(QStringLiteral("com.harbrook.verrow"));
}

void tst_CrashReportProjection::redaction()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, input);
    QFETCH(QJsonValue, written);

    // withValue sets the field at the same path that valueAt reads back.
    const CrashReportResult<QByteArray> reviewed =
        CrashReportProjection::project(bytes(withValue(validReport(), path, input)));

    QVERIFY(reviewed.isOk());
    QCOMPARE(valueAt(reviewed.value(), path), written);
    // Nothing else is lost with the field.
    QCOMPARE(valueAt(reviewed.value(), QStringLiteral("usedImages/0/base")), QJsonValue(4194304));
    QCOMPARE(valueAt(reviewed.value(), QStringLiteral("threads/0/frames/0/imageOffset")), QJsonValue(4096));
}

void tst_CrashReportProjection::refusals_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    const QByteArray valid = bytes(validReport());
    // A header line naming the main program, to be put before a report body.
    const QByteArray ourHeader = R"({"bundleID":"com.harbrook.verrow","name":"Verrow"})";
    const auto edited = [](const QString &path, const QJsonValue &value) {
        return bytes(withValue(validReport(), path, value));
    };
    // These build lists of copies of the valid report's first image or first thread, and registers
    // holding only a numbered value.
    const auto images = [](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            list.append(validReport().value(QStringLiteral("usedImages")).toArray().at(0));
        }
        return list;
    };
    const auto threads = [](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            list.append(validReport().value(QStringLiteral("threads")).toArray().at(0));
        }
        return list;
    };
    const auto registers = [](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            list.append(QJsonObject{{QStringLiteral("value"), i}});
        }
        return list;
    };

    QTest::newRow("valid") << valid << "ok";
    QTest::newRow("pretty printed single object")
        << QJsonDocument(validReport()).toJson(QJsonDocument::Indented) << "ok";
    QTest::newRow("not json") << QByteArray("not json") << "malformed";
    QTest::newRow("an array") << QByteArray("[" + valid + "]") << "malformed";
    QTest::newRow("truncated") << valid.chopped(1) << "malformed";

    // nested(31) inside the top-level object makes 32 levels, the most accepted; nested(32) makes
    // 33.
    QTest::newRow("nested 32 levels") << withMember("\"extra\":" + nested(31)) << "ok";
    QTest::newRow("nested 33 levels") << withMember("\"extra\":" + nested(32)) << "unsupported";
    // Brackets inside a string, even past an escaped quote, do not count as nesting.
    QTest::newRow("brackets inside texts do not count")
        << withMember(R"("extra":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"[[[[")") << "ok";
    // The depth limit also applies to the header line before the body.
    QTest::newRow("33 levels in the header line")
        << QByteArray(R"({"x":)" + nested(32) + "}\n" + valid) << "unsupported";

    QTest::newRow("header and body") << QByteArray(ourHeader + "\n" + valid) << "ok";
    // A header without bundleID is accepted; one naming another application is refused as
    // wrongApp.
    QTest::newRow("header without bundleID") << QByteArray("{\"name\":\"x\"}\n" + valid) << "ok";
    QTest::newRow("header of another application")
        << QByteArray("{\"bundleID\":\"org.example.other\"}\n" + valid) << "wrongApp";
    QTest::newRow("header that is no object") << QByteArray("[1]\n" + valid) << "malformed";
    QTest::newRow("body that is no object") << QByteArray(ourHeader + "\n[]") << "malformed";

    QTest::newRow("another application") << edited(QStringLiteral("bundleInfo/CFBundleIdentifier"),
                                                   QStringLiteral("org.example.other"))
                                         << "wrongApp";
    // The identifier must match exactly, letter case included.
    QTest::newRow("identifier in other letter case")
        << edited(QStringLiteral("bundleInfo/CFBundleIdentifier"), QStringLiteral("com.harbrook.Verrow")) << "wrongApp";
    QTest::newRow("no bundle info") << edited(QStringLiteral("bundleInfo"), QJsonValue::Undefined) << "wrongApp";
    // An empty object, which also lacks threads and images, is refused as wrongApp rather than as
    // unsupported.
    QTest::newRow("empty report") << QByteArray("{}") << "wrongApp";

    QTest::newRow("no threads") << edited(QStringLiteral("threads"), QJsonArray()) << "unsupported";
    // Threads must number from 1 to 128 and images from 1 to 512; both limits are checked on each
    // side.
    QTest::newRow("128 threads") << edited(QStringLiteral("threads"), threads(128)) << "ok";
    QTest::newRow("129 threads") << edited(QStringLiteral("threads"), threads(129)) << "unsupported";
    QTest::newRow("no images") << edited(QStringLiteral("usedImages"), QJsonArray()) << "unsupported";
    QTest::newRow("512 images") << edited(QStringLiteral("usedImages"), images(512)) << "ok";
    QTest::newRow("513 images") << edited(QStringLiteral("usedImages"), images(513)) << "unsupported";
    QTest::newRow("base given as text") << edited(QStringLiteral("usedImages/0/base"), QStringLiteral("1"))
                                        << "unsupported";
    // The same hex digits without hyphens are refused: only the hyphenated UUID form is accepted.
    QTest::newRow("uuid that is no UUID")
        << edited(QStringLiteral("usedImages/0/uuid"), QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0"))
        << "unsupported";
    // The valid report has a single image, so imageIndex 1 points past it.
    QTest::newRow("frame past the images")
        << edited(QStringLiteral("threads/0/frames/0/imageIndex"), 1) << "unsupported";
    QTest::newRow("thread without frames")
        << edited(QStringLiteral("threads/0/frames"), QJsonValue::Undefined) << "unsupported";
    QTest::newRow("no frame at all") << edited(QStringLiteral("threads/0/frames"), QJsonArray()) << "unsupported";
    // reportWithFrames builds a report with the given number of frames; 8192 is the most accepted.
    QTest::newRow("8192 frames") << reportWithFrames(8192) << "ok";
    QTest::newRow("8193 frames") << reportWithFrames(8193) << "unsupported";
    QTest::newRow("128 registers") << edited(QStringLiteral("threads/0/registers"), registers(128)) << "ok";
    QTest::newRow("129 registers") << edited(QStringLiteral("threads/0/registers"), registers(129)) << "unsupported";
    QTest::newRow("register without value")
        << edited(QStringLiteral("threads/0/registers/0/value"), QJsonValue::Undefined) << "unsupported";
    // 8192 frames whose symbols make the reviewed report larger than 2 MiB.
    QTest::newRow("reviewed report over 2 MiB") << reportWithFrames(8192, QString(200, u's')) << "oversized";
}

void tst_CrashReportProjection::refusals()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);

    const CrashReportResult<QByteArray> reviewed = CrashReportProjection::project(input);

    QCOMPARE(outcome(reviewed), expected);
    // An accepted report must also fit within maximumReportBytes.
    if (reviewed.isOk()) {
        QVERIFY(reviewed.value().size() <= CrashReportProjection::maximumReportBytes);
    }
}

void tst_CrashReportProjection::numberRule_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QString>("value");

    // Tokens are raw JSON number text, so values up to 2^64 - 1 are read exactly, without a
    // double.
    QTest::newRow("zero") << QByteArray("0") << "0";
    QTest::newRow("largest") << QByteArray("18446744073709551615") << "18446744073709551615";
    // 2^64 does not fit in a quint64 and gives none.
    QTest::newRow("one past the largest") << QByteArray("18446744073709551616") << "none";
    // A fraction made only of zeros, and minus zero, count as whole values; any other fraction, a
    // minus sign on a non-zero value and exponents give none.
    QTest::newRow("all-zero fraction") << QByteArray("3.000") << "3";
    QTest::newRow("fraction") << QByteArray("3.01") << "none";
    QTest::newRow("minus zero") << QByteArray("-0") << "0";
    QTest::newRow("minus zero with fraction") << QByteArray("-0.0") << "0";
    QTest::newRow("negative") << QByteArray("-1") << "none";
    QTest::newRow("exponent") << QByteArray("1e2") << "none";
    // Empty text is no number at all.
    QTest::newRow("empty") << QByteArray("") << "none";
}

void tst_CrashReportProjection::numberRule()
{
    QFETCH(QByteArray, token);
    QFETCH(QString, value);

    const std::optional<quint64> parsed = CrashReportProjection::unsignedValue(token);
    // nullopt is spelled "none" so that every row compares as text.
    QCOMPARE(parsed ? QString::number(*parsed) : QStringLiteral("none"), value);
}

QTEST_GUILESS_MAIN(tst_CrashReportProjection)
#include "tst_CrashReportProjection.moc"
