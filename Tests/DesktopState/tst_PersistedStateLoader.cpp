/*
 * Drives PersistedStateLoader with JSON held in a stubbed file manager. For each input it checks
 * the records that survive sanitizing, the log lines sent through the AppDesktopStateStore
 * degradation boundary, and the resulting outcome. Rows build files with file() and reduce the
 * surviving records to a one-line summary, so one string comparison covers order, slot, name and
 * position. Every loaded state is then encoded with PersistedAppDesktopModel and loaded again, to
 * show the written form reads back unchanged and without log lines. Further tests cover missing or
 * unreadable files, mapping of older palette rows to fixed color slots, and the exact keys of the
 * written JSON.
 */
#include "QuilletKit/DesktopState/PersistedStateLoader.h"
#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"
#include "Support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace QuilletKit;

using Outcome = SanitizedPersistedState::Outcome;
// Outcome must be registered as a metatype before it can serve as a data column.
Q_DECLARE_METATYPE(QuilletKit::SanitizedPersistedState::Outcome)

namespace {

// Serves only as the key under which the stubbed file manager holds the contents.
const QString statePath = QStringLiteral("/data/com.harbrook.verrow/quillet.json");

// The text is wrapped unchanged, so an empty string gives an empty file.
QByteArray json(const char *text)
{
    return QByteArray(text);
}

// The "<version>" file with the given rows.
QByteArray file(int version, const char *rows, const char *extra = "")
{
    // The object is assembled as text rather than through QJsonObject, so rows can hold mistyped
    // values and extra can append keys after the record array. extra must start with a comma. For
    // example, file(14, "") gives {"version":14,"axOverlayRecords":[]}.
    return QByteArrayLiteral("{\"version\":") + QByteArray::number(version) +
           QByteArrayLiteral(",\"axOverlayRecords\":[") + rows + "]" + extra + "}";
}

// "hash@order slot 'name' display:index" per record, joined by " | ".
QString summary(const QList<AXOverlayRecordSnapshot> &records)
{
    // Optional parts are appended only when present. A record with no order, name or position
    // therefore shows as just "hash slot".
    QStringList parts;
    for (const AXOverlayRecordSnapshot &record : records) {
        QString part = record.axHashText;
        if (record.lastKnownVisibleOrder) {
            part += QLatin1Char('@') + QString::number(*record.lastKnownVisibleOrder);
        }
        part += QLatin1Char(' ') + record.paletteSlotID;
        if (record.customName) {
            part += QStringLiteral(" '") + record.customName->rawValue() + QLatin1Char('\'');
        }
        if (record.displayPosition) {
            part += QLatin1Char(' ') + record.displayPosition->displayIdentifier + QLatin1Char(':') +
                    QString::number(record.displayPosition->index);
        }
        parts << part;
    }
    return parts.join(QStringLiteral(" | "));
}

// Every expected log line carries the boundary name passed to Degradation::boundary as its prefix.
QString line(const char *message)
{
    return QStringLiteral("AppDesktopStateStore: ") + QString::fromUtf8(message);
}

// This is the single line expected for every undecodable row.
const char *const decodeFailure = "Failed to decode persisted desktop model";

} // namespace

class tst_PersistedStateLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loading_data();
    void loading();
    void unreadableFiles_data();
    void unreadableFiles();
    void legacyPaletteMigration_data();
    void legacyPaletteMigration();
    void writtenFileReadsBack();
    void writtenFileShape();
};

void tst_PersistedStateLoader::loading_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<Outcome>("outcome");

    // Undecodable rows expect exactly this one line and no records. Silent rows expect no lines at
    // all.
    const QStringList undecodable{line(decodeFailure)};
    const QStringList silent;

    // These rows reject the whole file over its structure: empty text, non-JSON and a top-level
    // array. A missing version is rejected, and so is one that is null, the string "14" or the
    // fraction 14.5, so the version must be a JSON integer.
    QTest::newRow("empty file") << json("") << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("not JSON") << json("quillet") << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("an array") << json("[]") << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("no version") << json(R"({"axOverlayRecords":[]})") << QString() << undecodable
                                << Outcome::undecodable;
    QTest::newRow("null version") << json(R"({"version":null,"axOverlayRecords":[]})") << QString() << undecodable
                                  << Outcome::undecodable;
    QTest::newRow("version as text") << json(R"({"version":"14","axOverlayRecords":[]})") << QString() << undecodable
                                     << Outcome::undecodable;
    QTest::newRow("fractional version") << json(R"({"version":14.5,"axOverlayRecords":[]})") << QString() << undecodable
                                        << Outcome::undecodable;
    // The record array is required even when empty, and it must be an array.
    QTest::newRow("no records") << json(R"({"version":14})") << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("records not an array")
        << json(R"({"version":14,"axOverlayRecords":{}})") << QString() << undecodable << Outcome::undecodable;
    // A type error inside a row fails the whole file rather than dropping the row. Hash and time
    // are required, the time must be a number, the name must be text, and the order and position
    // index must be integers.
    QTest::newRow("row not an object") << file(14, "1") << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("row without hash") << file(14, R"({"axHashLastSeenAt":1})") << QString() << undecodable
                                      << Outcome::undecodable;
    QTest::newRow("row without time") << file(14, R"({"axHashText":"A"})") << QString() << undecodable
                                      << Outcome::undecodable;
    QTest::newRow("time as text") << file(14, R"({"axHashText":"A","axHashLastSeenAt":"1"})") << QString()
                                  << undecodable << Outcome::undecodable;
    QTest::newRow("name as number") << file(14, R"({"axHashText":"A","axHashLastSeenAt":1,"customName":7})")
                                    << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("fractional order") << file(14,
                                              R"({"axHashText":"A","axHashLastSeenAt":1,"lastKnownVisibleOrder":0.5})")
                                      << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("position without index")
        << file(14, R"({"axHashText":"A","axHashLastSeenAt":1,"displayPosition":{"displayIdentifier":"D"}})")
        << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("position index as text")
        << file(14,
                R"({"axHashText":"A","axHashLastSeenAt":1,"displayPosition":{"displayIdentifier":"D","index":"0"}})")
        << QString() << undecodable << Outcome::undecodable;
    // A palette channel given as text fails decoding. By contrast, a palette row that lacks a
    // channel is only dropped with a log line, as the later rows show.
    QTest::newRow("palette row with a text channel")
        << file(14, "", R"(,"palette":[{"id":"x","red":"1","green":0,"blue":0,"alpha":1}])") << QString() << undecodable
        << Outcome::undecodable;
    QTest::newRow("palette not an array")
        << file(14, "", R"(,"palette":{"id":"x"})") << QString() << undecodable << Outcome::undecodable;
    // A repeated key would otherwise decide by its last value: the names of the first would be lost unseen.
    QTest::newRow("record list given twice, the last empty")
        << file(14, R"({"axHashText":"A","axHashLastSeenAt":1,"customName":"Mail"})", R"(,"axOverlayRecords":[])")
        << QString() << undecodable << Outcome::undecodable;
    QTest::newRow("name given twice in a row")
        << file(14, R"({"axHashText":"A","axHashLastSeenAt":1,"customName":"Mail","customName":null})") << QString()
        << undecodable << Outcome::undecodable;
    // The duplicate check also reaches into values that are otherwise ignored, such as this
    // unknown theme object.
    QTest::newRow("key given twice inside an unknown value")
        << file(14, "", R"(,"theme":{"dark":true,"dark":false})") << QString() << undecodable << Outcome::undecodable;

    // From here on the files decode. An empty record list loads with no log line.
    QTest::newRow("empty record list") << file(14, "") << QString() << silent << Outcome::loaded;
    // JSON null is accepted for every optional record key and for the palette. A record left
    // without a slot gets slot-black.
    QTest::newRow("null optional keys")
        << file(14,
                R"({"axHashText":"A","axHashLastSeenAt":1,"customName":null,"paletteSlotID":null,)"
                R"("lastKnownVisibleOrder":null,"displayPosition":null})",
                R"(,"palette":null)")
        << QStringLiteral("A slot-black") << silent << Outcome::loaded;
    // Unknown keys are ignored whatever their type, both in a record and at file level.
    QTest::newRow("unknown keys ignored")
        << file(14, R"({"axHashText":"A","axHashLastSeenAt":1,"lastKnownVisibleOrder":0,"tint":[1,{}]})",
                R"(,"theme":{"dark":true})")
        << QStringLiteral("A@0 slot-black") << silent << Outcome::loaded;
    // " Mail " is trimmed to 'Mail'. A name that is blank after trimming becomes no name, and the
    // 21-character name is dropped too. None of these log anything.
    QTest::newRow("names trimmed or dropped silently")
        << file(14, R"({"axHashText":"A","axHashLastSeenAt":1,"lastKnownVisibleOrder":0,"customName":" Mail "},)"
                    R"({"axHashText":"B","axHashLastSeenAt":1,"lastKnownVisibleOrder":1,"customName":"   "},)"
                    R"({"axHashText":"C","axHashLastSeenAt":1,"lastKnownVisibleOrder":2,)"
                    R"("customName":"abcdefghijklmnopqrstu"})")
        << QStringLiteral("A@0 slot-black 'Mail' | B@1 slot-black | C@2 slot-black") << silent << Outcome::loaded;
    // A known fixed slot such as slot-teal is kept. An unknown identifier is replaced by
    // slot-black with one log line per record.
    QTest::newRow("fixed slot kept, unknown slot replaced")
        << file(14, R"({"axHashText":"A","axHashLastSeenAt":1,"lastKnownVisibleOrder":0,"paletteSlotID":"slot-teal"},)"
                    R"({"axHashText":"B","axHashLastSeenAt":1,"lastKnownVisibleOrder":1,"paletteSlotID":"slot-gold"})")
        << QStringLiteral("A@0 slot-teal | B@1 slot-black")
        << QStringList{line("Unknown saved color slot; selected first fixed color")} << Outcome::loaded;
    // The older palette may follow the rows that use it; the lines still come palette first, then row by row.
    QTest::newRow("palette after the rows")
        << file(
               14,
               R"({"axHashText":"A","axHashLastSeenAt":1,"lastKnownVisibleOrder":0,"paletteSlotID":"gone"},)"
               R"({"axHashText":"","axHashLastSeenAt":1},)"
               R"({"axHashText":"B","axHashLastSeenAt":1,"lastKnownVisibleOrder":1,"paletteSlotID":"custom-1"},)"
               R"({"axHashText":"C","axHashLastSeenAt":1,"lastKnownVisibleOrder":2,"paletteSlotID":"slot-teal"},)"
               R"({"axHashText":"D","axHashLastSeenAt":1,"lastKnownVisibleOrder":3,"paletteSlotID":"slot-teal"})",
               R"(,"palette":[{"id":"custom-1","red":0.7,"green":0.29,"blue":0.2,"alpha":0.96},{"id":"half","red":1}])")
        << QStringLiteral("A@0 slot-black | B@1 slot-red | C@2 slot-teal | D@3 slot-teal")
        << QStringList{line("Dropped palette row without green channel"),
                       line("Unknown saved color slot; selected first fixed color"),
                       line("Dropped AX overlay record without AX hash")}
        << Outcome::loaded;
    // Only the empty hash is dropped; a single space is kept as a hash without trimming. The
    // survivor had order 0, so no gap remains.
    QTest::newRow("row with empty hash dropped")
        << file(14, R"({"axHashText":"","axHashLastSeenAt":1,"lastKnownVisibleOrder":1},)"
                    R"({"axHashText":" ","axHashLastSeenAt":1,"lastKnownVisibleOrder":0})")
        << QStringLiteral(" @0 slot-black") << QStringList{line("Dropped AX overlay record without AX hash")}
        << Outcome::loaded;
    // A display position survives with both its identifier and index.
    QTest::newRow("positions kept") << file(14, R"({"axHashText":"A","axHashLastSeenAt":1,"lastKnownVisibleOrder":0,)"
                                                R"("displayPosition":{"displayIdentifier":"D","index":0}})")
                                    << QStringLiteral("A@0 slot-black D:0") << silent << Outcome::loaded;

    // Versions: 12 and earlier keep only the newest complete strip; 13 and later must be consistent.
    const char *mixedRows = R"({"axHashText":"B","axHashLastSeenAt":5,"lastKnownVisibleOrder":1},)"
                            R"({"axHashText":"A","axHashLastSeenAt":5,"lastKnownVisibleOrder":0},)"
                            R"({"axHashText":"U","axHashLastSeenAt":9})";
    // At version 12 and below, U (no order, seen later at 9) is dropped silently, because A and B
    // already form the complete strip 0,1. From 13 on, U stays, listed after the ordered records.
    // In every version the records come out in visible order even though B is written first.
    QTest::newRow("version 0") << file(0, mixedRows) << QStringLiteral("A@0 slot-black | B@1 slot-black") << silent
                               << Outcome::loaded;
    QTest::newRow("version 12") << file(12, mixedRows) << QStringLiteral("A@0 slot-black | B@1 slot-black") << silent
                                << Outcome::loaded;
    QTest::newRow("version 13") << file(13, mixedRows)
                                << QStringLiteral("A@0 slot-black | B@1 slot-black | U slot-black") << silent
                                << Outcome::loaded;
    QTest::newRow("version 14") << file(14, mixedRows)
                                << QStringLiteral("A@0 slot-black | B@1 slot-black | U slot-black") << silent
                                << Outcome::loaded;
    QTest::newRow("version 15") << file(15, mixedRows)
                                << QStringLiteral("A@0 slot-black | B@1 slot-black | U slot-black") << silent
                                << Outcome::loaded;
    // A lone record at order 1 leaves order 0 empty. An old file in that state is rejected whole,
    // with no records.
    QTest::newRow("old file with a gap") << file(12,
                                                 R"({"axHashText":"A","axHashLastSeenAt":5,"lastKnownVisibleOrder":1})")
                                         << QString() << QStringList{line("Saved desktop positions are incomplete")}
                                         << Outcome::rejected;
    // In an old file a shared display position only costs the positions. Both records and the name
    // are kept with one log line, whereas the same clash at version 14 rejects the file.
    QTest::newRow("old file with a shared display position keeps its names")
        << file(12, R"({"axHashText":"A","axHashLastSeenAt":5,"lastKnownVisibleOrder":0,"customName":"Mail",)"
                    R"("displayPosition":{"displayIdentifier":"D","index":0}},)"
                    R"({"axHashText":"B","axHashLastSeenAt":6,"lastKnownVisibleOrder":1,)"
                    R"("displayPosition":{"displayIdentifier":"D","index":0}})")
        << QStringLiteral("A@0 slot-black 'Mail' | B@1 slot-black")
        << QStringList{line("Saved display recovery positions are invalid or duplicated")} << Outcome::loaded;
    QTest::newRow("old file with a valid display position keeps it")
        << file(12, R"({"axHashText":"A","axHashLastSeenAt":5,"lastKnownVisibleOrder":0,)"
                    R"("displayPosition":{"displayIdentifier":"D","index":0}})")
        << QStringLiteral("A@0 slot-black D:0") << silent << Outcome::loaded;
    // At version 14 a repeated hash rejects the whole file, even when the second copy has no
    // visible order.
    QTest::newRow("duplicated hash")
        << file(14, R"({"axHashText":"A","axHashLastSeenAt":5,"lastKnownVisibleOrder":0},)"
                    R"({"axHashText":"A","axHashLastSeenAt":6})")
        << QString() << QStringList{line("Saved AX assignments contain duplicate hashes or invalid visible positions")}
        << Outcome::rejected;
    // Two records claiming D:0 reject a version 14 file, with the display recovery line rather
    // than the duplicate-hash line.
    QTest::newRow("duplicated display position")
        << file(14, R"({"axHashText":"A","axHashLastSeenAt":5,"displayPosition":{"displayIdentifier":"D","index":0}},)"
                    R"({"axHashText":"B","axHashLastSeenAt":6,"displayPosition":{"displayIdentifier":"D","index":0}})")
        << QString() << QStringList{line("Saved display recovery positions are invalid or duplicated")}
        << Outcome::rejected;

    QByteArray tooMany;
    // The loop runs i from 0 through 4096 inclusive, giving 4097 records with distinct hashes and
    // orders 0..4096. The loader rejects this as invalid visible positions.
    for (int i = 0; i <= 4096; ++i) {
        tooMany += (i ? "," : "") + QByteArrayLiteral("{\"axHashText\":\"H") + QByteArray::number(i) +
                   "\",\"axHashLastSeenAt\":1,\"lastKnownVisibleOrder\":" + QByteArray::number(i) + "}";
    }
    QTest::newRow("4097 ordered records")
        << file(14, tooMany.constData()) << QString()
        << QStringList{line("Saved AX assignments contain duplicate hashes or invalid visible positions")}
        << Outcome::rejected;
}

void tst_PersistedStateLoader::loading()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, expected);
    QFETCH(QStringList, log);
    QFETCH(Outcome, outcome);
    // LogCapture collects the lines logged while it is alive, so it is created just before the
    // call under test.
    TestSupport::LogCapture capture;
    // Seeding the stub with this map puts a file holding contents at statePath.
    const auto files = DesktopStateFileManager::create_null({{statePath, contents}});

    const SanitizedPersistedState state = PersistedStateLoader::loadPersistedState(
        statePath, *files, Degradation::boundary(QStringLiteral("AppDesktopStateStore")));

    QCOMPARE(summary(state.records), expected);
    QCOMPARE(capture.lines(), log);
    QCOMPARE(state.outcome, outcome);
    // Every row expects the default palette, including rows whose file has palette entries. Those
    // entries only change the records' slot identifiers.
    QCOMPARE(state.palette, DesktopPalette::defaultPalette());
    // Loading never touches the file.
    QCOMPARE(files->files(), (QHash<QString, QByteArray>{{statePath, contents}}));

    // What the store writes back from these records loads as the same records, without a word.
    capture.clear();
    // The reload passes the encoded bytes straight to loadedState, bypassing the file manager. For
    // rejected and undecodable rows the records are empty, so this also shows that an empty model
    // encodes to a loadable file.
    const SanitizedPersistedState reloaded =
        PersistedStateLoader::loadedState(PersistedAppDesktopModel::fromRecords(state.records).encode(),
                                          Degradation::boundary(QStringLiteral("AppDesktopStateStore")));
    QCOMPARE(reloaded.records, state.records);
    QCOMPARE(reloaded.outcome, Outcome::loaded);
    QVERIFY(capture.lines().isEmpty());
}

void tst_PersistedStateLoader::unreadableFiles_data()
{
    // The situation text selects how the stub is prepared before loading.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<Outcome>("outcome");

    // A missing file is not an error: the outcome is missing and nothing is logged.
    QTest::newRow("no file") << QStringLiteral("missing") << QStringList{} << Outcome::missing;
    QTest::newRow("a folder at the path")
        << QStringLiteral("folder") << QStringList{line("Failed to read persisted desktop model file")}
        << Outcome::unreadable;
    QTest::newRow("read fails") << QStringLiteral("read failure")
                                << QStringList{line("Failed to read persisted desktop model file")}
                                << Outcome::unreadable;
}

void tst_PersistedStateLoader::unreadableFiles()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, log);
    QFETCH(Outcome, outcome);
    TestSupport::LogCapture capture;
    const auto files = DesktopStateFileManager::create_null();
    // A folder at the path must count as unreadable rather than missing.
    if (situation == QLatin1String("folder")) {
        files->simulate_directory(statePath);
    } else if (situation == QLatin1String("read failure")) {
        // A valid file is written first and the write must succeed, so the only failure left is
        // the simulated read failure.
        files->createDirectory(QStringLiteral("/data/com.harbrook.verrow"));
        QVERIFY(files->writeAtomically(statePath, file(14, "")));
        files->simulate_readFailure(true);
    }

    const SanitizedPersistedState state = PersistedStateLoader::loadPersistedState(
        statePath, *files, Degradation::boundary(QStringLiteral("AppDesktopStateStore")));

    // No records result, whichever way reading fails.
    QVERIFY(state.records.isEmpty());
    QCOMPARE(state.outcome, outcome);
    QCOMPARE(capture.lines(), log);
}

void tst_PersistedStateLoader::legacyPaletteMigration_data()
{
    QTest::addColumn<QByteArray>("paletteRows");
    QTest::addColumn<QString>("storedSlot");
    QTest::addColumn<QString>("expectedSlot");
    QTest::addColumn<QStringList>("log");

    // The record's custom-1 slot is mapped to the nearest fixed slot by the color of the matching
    // palette row, here slot-red.
    QTest::newRow("nearest fixed colour") << json(R"({"id":"custom-1","red":0.7,"green":0.29,"blue":0.2,"alpha":0.96})")
                                          << QStringLiteral("custom-1") << QStringLiteral("slot-red") << QStringList{};
    // A palette row whose identifier is already a fixed slot keeps that slot, even though its
    // stored color lies nearer another one.
    QTest::newRow("a fixed identifier beats its old colour")
        << json(R"({"id":"slot-teal","red":0.74,"green":0.42,"blue":0.18,"alpha":0.96})") << QStringLiteral("slot-teal")
        << QStringLiteral("slot-teal") << QStringList{};
    // Exactly as far from black as from graphite: the earlier slot wins.
    QTest::newRow("tie goes to the earlier slot")
        << json(R"({"id":"mid","red":0.16849999999999998,"green":0.1845,"blue":0.21550000000000002,"alpha":0.96})")
        << QStringLiteral("mid") << QStringLiteral("slot-black") << QStringList{};
    // With two rows sharing an identifier, the first row's color decides, giving slot-teal. The
    // second row is ignored without a log line.
    QTest::newRow("first of two rows with one identifier decides")
        << json(R"({"id":"dup","red":0.071,"green":0.459,"blue":0.416,"alpha":0.96},)"
                R"({"id":"dup","red":0.545,"green":0.298,"blue":0.635,"alpha":0.96})")
        << QStringLiteral("dup") << QStringLiteral("slot-teal") << QStringList{};
    // An empty identifier is a valid palette identifier. The record's empty stored slot matches it
    // and maps to slot-blue.
    QTest::newRow("empty identifier is accepted")
        << json(R"({"id":"","red":0.184,"green":0.447,"blue":0.671,"alpha":1})") << QString()
        << QStringLiteral("slot-blue") << QStringList{};
    // Channels outside 0..1 enter the distance as given; here they give slot-orange.
    QTest::newRow("components are not clamped")
        << json(R"({"id":"wild","red":40,"green":-3,"blue":0,"alpha":0.96})") << QStringLiteral("wild")
        << QStringLiteral("slot-orange") << QStringList{};
    // When several fields are missing, only the first in the order id, red, green, blue, alpha is
    // reported. The record then finds no palette row and falls back to slot-black with its own
    // line.
    QTest::newRow("row without red and alpha reports red only")
        << json(R"({"id":"partial","green":0,"blue":0})") << QStringLiteral("partial") << QStringLiteral("slot-black")
        << QStringList{line("Dropped palette row without red channel"),
                       line("Unknown saved color slot; selected first fixed color")};
    // Each row lacks exactly one field, so each reason appears once, in row order. The complete
    // last row maps the record to slot-indigo.
    QTest::newRow("each missing field in order")
        << json(R"({"red":1,"green":1,"blue":1,"alpha":1},{"id":"a","red":1,"blue":1,"alpha":1},)"
                R"({"id":"b","red":1,"green":1,"alpha":1},{"id":"c","red":1,"green":1,"blue":1},)"
                R"({"id":"ok","red":0.353,"green":0.373,"blue":0.698,"alpha":0.96})")
        << QStringLiteral("ok") << QStringLiteral("slot-indigo")
        << QStringList{line("Dropped palette row without slot ID"), line("Dropped palette row without green channel"),
                       line("Dropped palette row without blue channel"),
                       line("Dropped palette row without alpha channel")};
}

void tst_PersistedStateLoader::legacyPaletteMigration()
{
    QFETCH(QByteArray, paletteRows);
    QFETCH(QString, storedSlot);
    QFETCH(QString, expectedSlot);
    QFETCH(QStringList, log);
    TestSupport::LogCapture capture;

    // A version 12 file is built with the palette first and one record at order 0 that uses
    // storedSlot. storedSlot is spliced in without escaping, so it must not contain quotes.
    const QByteArray contents = QByteArrayLiteral(R"({"version":12,"palette":[)") + paletteRows +
                                QByteArrayLiteral(R"(],"axOverlayRecords":[{"axHashText":"A","axHashLastSeenAt":1,)") +
                                QByteArrayLiteral(R"("lastKnownVisibleOrder":0,"paletteSlotID":")") +
                                storedSlot.toUtf8() + QByteArrayLiteral("\"}]}");
    const SanitizedPersistedState state =
        PersistedStateLoader::loadedState(contents, Degradation::boundary(QStringLiteral("AppDesktopStateStore")));

    QCOMPARE(state.records.size(), 1);
    QCOMPARE(state.records.first().paletteSlotID, expectedSlot);
    QCOMPARE(capture.lines(), log);
}

void tst_PersistedStateLoader::writtenFileReadsBack()
{
    // The records cover an emoji name, fractional and inexact times such as 0.1 + 0.2, a record
    // with a position but no order, and one with neither. All must come back equal to what was
    // written.
    const QList<AXOverlayRecordSnapshot> records{
        {QStringLiteral("display:D1:0000A1"), DesktopName::create(QStringLiteral("Mail \U0001F4EC")),
         QStringLiteral("slot-teal"), 1765547123.123456, 0, DesktopDisplayPosition{QStringLiteral("D1"), 0}},
        {QStringLiteral("display:D1:0000A2"), std::nullopt, QStringLiteral("slot-black"), 0.1 + 0.2, 1,
         DesktopDisplayPosition{QStringLiteral("D1"), 1}},
        {QStringLiteral("display:D2:0000B1"), std::nullopt, QStringLiteral("slot-red"), 1e9, std::nullopt,
         DesktopDisplayPosition{QStringLiteral("D2"), 0}},
        {QStringLiteral("unassigned:0000C1"), DesktopName::create(QStringLiteral("Old")), QStringLiteral("slot-purple"),
         5, std::nullopt, std::nullopt},
    };
    TestSupport::LogCapture capture;

    const QByteArray written = PersistedAppDesktopModel::fromRecords(records).encode();
    const SanitizedPersistedState state =
        PersistedStateLoader::loadedState(written, Degradation::boundary(QStringLiteral("AppDesktopStateStore")));

    QCOMPARE(state.records, records);
    QCOMPARE(state.outcome, Outcome::loaded);
    // The writer stamps version 14.
    QCOMPARE(state.version, 14);
    QVERIFY(capture.lines().isEmpty());
}

void tst_PersistedStateLoader::writtenFileShape()
{
    const QList<AXOverlayRecordSnapshot> records{
        {QStringLiteral("A"), std::nullopt, QStringLiteral("slot-black"), 2.5, std::nullopt, std::nullopt},
        {QStringLiteral("B"), DesktopName::create(QStringLiteral("Mail")), QStringLiteral("slot-teal"), 3, 0,
         DesktopDisplayPosition{QStringLiteral("D"), 0}},
    };
    PersistedAppDesktopModel model = PersistedAppDesktopModel::fromRecords(records);
    // The model is given a palette, yet the written keys below contain no palette, so the writer
    // leaves it out.
    model.palette = QList<PaletteRow>{{QStringLiteral("x"), 1.0, 1.0, 1.0, 1.0}};
    const QByteArray written = model.encode();

    // The output is single-line JSON with no null anywhere. Absent optional fields are omitted, as
    // the three keys of the first row show.
    QVERIFY(!written.contains('\n'));
    QVERIFY(!written.contains("null"));
    const QJsonObject object = QJsonDocument::fromJson(written).object();
    // QJsonObject::keys returns keys in sorted order, so these lists are alphabetical, not the
    // order in the file.
    QCOMPARE(object.keys(), (QStringList{QStringLiteral("axOverlayRecords"), QStringLiteral("version")}));
    QCOMPARE(object.value(QLatin1String("version")).toDouble(), 14.0);
    const QJsonArray rows = object.value(QLatin1String("axOverlayRecords")).toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toObject().keys(),
             (QStringList{QStringLiteral("axHashLastSeenAt"), QStringLiteral("axHashText"),
                          QStringLiteral("paletteSlotID")}));
    QCOMPARE(rows.at(1).toObject().keys(),
             (QStringList{QStringLiteral("axHashLastSeenAt"), QStringLiteral("axHashText"),
                          QStringLiteral("customName"), QStringLiteral("displayPosition"),
                          QStringLiteral("lastKnownVisibleOrder"), QStringLiteral("paletteSlotID")}));
    // The position is written as an object whose index is a JSON number.
    QCOMPARE(rows.at(1).toObject().value(QLatin1String("displayPosition")).toObject(),
             (QJsonObject{{QLatin1String("displayIdentifier"), QStringLiteral("D")}, {QLatin1String("index"), 0}}));
}

// The test runs without a GUI application object; the .moc include supplies the meta-object code
// for this .cpp class.
QTEST_GUILESS_MAIN(tst_PersistedStateLoader)
#include "tst_PersistedStateLoader.moc"
