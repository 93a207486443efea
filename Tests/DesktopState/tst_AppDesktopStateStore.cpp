/*
 * Exercises the persisted desktop state store: loading the state file, saving names and palette
 * slots, resetting, and how the file on disk is protected. Most tests use StoreFixture's in-memory
 * file manager to inject read, write, move, removal and folder failures and to count writes; the
 * rest run against the real filesystem in a temporary home to cover links, FIFOs, oversized files,
 * a disk that fills mid-write, leftover temporaries and a relative path. LogCapture records the
 * store's log lines, and many checks compare them exactly, so a change of wording in the store
 * must be matched here.
 */
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/DesktopState/PersistedStateLoader.h"
#include "QuilletKit/Platform/ProductIdentity.h"
#include "StoreFixture.h"
#include "Support/FileContents.h"
#include "Support/FileSizeLimit.h"
#include "Support/InterruptedWrite.h"
#include "Support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace QuilletKit;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

QString line(const QString &message)
{
    // Every log line from the store carries this prefix.
    return QStringLiteral("AppDesktopStateStore: ") + message;
}

const QString writeFailure = line(QStringLiteral("Failed to write persisted desktop model"));

DesktopDisplayPosition at(const char *display, int index)
{
    return {QString::fromUtf8(display), index};
}

// What is at a path, without following a link: "file", "folder", "fifo", "link" or "none".
QString kindAt(const QString &path)
{
    struct stat status = {};
    // lstat inspects a link itself, so a link to a device reports "link" rather than what it
    // points to.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return QStringLiteral("none");
    }
    if (S_ISLNK(status.st_mode)) {
        return QStringLiteral("link");
    }
    if (S_ISFIFO(status.st_mode)) {
        return QStringLiteral("fifo");
    }
    // Anything else that is not a folder, devices included, counts as "file".
    return S_ISDIR(status.st_mode) ? QStringLiteral("folder") : QStringLiteral("file");
}

} // namespace

class tst_AppDesktopStateStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingFileGivesAnEmptyStore();
    void saveName_data();
    void saveName();
    void saveNameOfUnknownDesktopDoesNothing();
    void savePaletteSlot_data();
    void savePaletteSlot();
    void overlayStateLooksUpByHash();
    void resets();
    void resetStateReportsFailedRemoval();
    void displaySummaries();
    void clearHistoryOnFreshStoreIsSilent();
    void loadRereadsTheFile();
    void failedWriteKeepsOldFileAndNewState_data();
    void failedWriteKeepsOldFileAndNewState();
    void unusableFileIsKeptBeforeFirstWrite_data();
    void unusableFileIsKeptBeforeFirstWrite();
    void olderFileIsRewrittenWithoutBackup();
    void backupNeverReplacesAnEarlierOne();
    void failedBackupLeavesFileAndSkipsWrite();
    void realFilesystem();
    void aRenameTheDiskRefusesLeavesTheNamesOnDisk();
    void untrustedFilesAreRefusedAndKeptAside_data();
    void untrustedFilesAreRefusedAndKeptAside();
    void leftoverTemporariesAreRemoved();
    void relativePathStaysInMemory();
};

void tst_AppDesktopStateStore::missingFileGivesAnEmptyStore()
{
    TestSupport::LogCapture capture;
    StoreFixture fixture;
    AppDesktopStateStore &store = fixture.open();

    // A missing file is not an error: the store starts empty with the default palette, logs
    // nothing and creates no file.
    QVERIFY(store.axOverlayRecords().isEmpty());
    QCOMPARE(store.palette(), DesktopPalette::defaultPalette());
    QCOMPARE(store.syncStatus(), AXOverlaySyncStatus::pending());
    QVERIFY(capture.lines().isEmpty());
    QVERIFY(fixture.files->files().isEmpty());
    // The event log lives beside the state file, its path being the state path with a suffix
    // appended.
    QCOMPARE(store.axEventLog().filePath(), StoreFixture::path() + QStringLiteral(".ax-events.jsonl"));
}

void tst_AppDesktopStateStore::saveName_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("input");
    // Null for no name.
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<bool>("written");

    // Each row gives the stored name, the typed input, the name expected afterwards and whether
    // the store writes.
    QTest::newRow("trimmed name on an unnamed desktop")
        << QString() << QStringLiteral("  Mail  ") << QStringLiteral("Mail") << true;
    // Input that trims to the current name is no change, so there is no write and no signal.
    QTest::newRow("same name again") << QStringLiteral("Mail") << QStringLiteral(" Mail") << QStringLiteral("Mail")
                                     << false;
    QTest::newRow("renamed") << QStringLiteral("Mail") << QStringLiteral("Post") << QStringLiteral("Post") << true;
    QTest::newRow("empty clears a name") << QStringLiteral("Mail") << QString() << QString() << true;
    QTest::newRow("blanks clear a name") << QStringLiteral("Mail") << QStringLiteral("   ") << QString() << true;
    // Input that create refuses clears an existing name instead of being ignored.
    QTest::newRow("21 characters clear a name")
        << QStringLiteral("Mail") << QStringLiteral("abcdefghijklmnopqrstu") << QString() << true;
    // Clearing a desktop that has no name is no change, so nothing is written.
    QTest::newRow("empty on an unnamed desktop") << QString() << QString() << QString() << false;
    QTest::newRow("21 characters on an unnamed desktop")
        << QString() << QStringLiteral("abcdefghijklmnopqrstu") << QString() << false;
}

void tst_AppDesktopStateStore::saveName()
{
    QFETCH(QString, storedName);
    QFETCH(QString, input);
    QFETCH(QString, expectedName);
    QFETCH(bool, written);
    StoreFixture fixture;
    fixture.putRecords({storedRecord(QStringLiteral("A"), 0, at("D", 0), storedName, QStringLiteral("slot-teal")),
                        storedRecord(QStringLiteral("B"), 1, at("D", 1))});
    AppDesktopStateStore &store = fixture.open();
    // Writes are counted only from here on, after the fixture's own setup write.
    const auto writes = fixture.files->track_writes();
    QSignalSpy recordsChanged(&store, &AppDesktopStateStore::axOverlayRecordsChanged);
    // The clock moves past the stored 500, so lastSeenAt shows whether the record was touched.
    fixture.clock->set(2000);

    store.saveName(input, QStringLiteral("A"));

    const AXOverlayRecordSnapshot record = *store.overlayState(QStringLiteral("A"));
    QCOMPARE(record.customName ? record.customName->rawValue() : QString(), expectedName);
    // Only a real change stamps the record with the current clock time.
    QCOMPARE(record.lastSeenAt, written ? 2000.0 : 500.0);
    // The other fields and the record order stay as stored whether or not the name changed.
    QCOMPARE(record.paletteSlotID, QStringLiteral("slot-teal"));
    QCOMPARE(record.lastKnownVisibleOrder, 0);
    QCOMPARE(record.displayPosition, at("D", 0));
    QCOMPARE(store.axOverlayRecords().first().axHashText, QStringLiteral("A"));
    QCOMPARE(writes->size(), written ? 1 : 0);
    QCOMPARE(recordsChanged.size(), written ? 1 : 0);
    if (written) {
        const std::optional<PersistedAppDesktopModel> model = fixture.fileModel();
        QVERIFY(model);
        // The file stores the name as plain text, or no value once it is cleared.
        QCOMPARE(model->axOverlayRecords.first().customName,
                 expectedName.isNull() ? std::nullopt : std::optional<QString>(expectedName));
    }
}

void tst_AppDesktopStateStore::saveNameOfUnknownDesktopDoesNothing()
{
    StoreFixture fixture;
    fixture.putRecords({storedRecord(QStringLiteral("A"), 0)});
    AppDesktopStateStore &store = fixture.open();
    const auto writes = fixture.files->track_writes();
    const QList<AXOverlayRecordSnapshot> before = store.axOverlayRecords();

    // An unknown hash changes nothing for either call and writes nothing.
    store.saveName(QStringLiteral("Mail"), QStringLiteral("Z"));
    store.savePaletteSlot(QStringLiteral("slot-teal"), QStringLiteral("Z"));

    QCOMPARE(store.axOverlayRecords(), before);
    QVERIFY(writes->isEmpty());
}

void tst_AppDesktopStateStore::savePaletteSlot_data()
{
    QTest::addColumn<QString>("slotID");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("written");

    QTest::newRow("a palette slot") << QStringLiteral("slot-orange") << QStringLiteral("slot-orange") << true;
    // An identifier outside the palette falls back to the palette's first slot, slot-black, which
    // is a change from slot-teal and so is written.
    QTest::newRow("unknown identifier picks the first slot")
        << QStringLiteral("slot-gold") << QStringLiteral("slot-black") << true;
    QTest::newRow("the current slot") << QStringLiteral("slot-teal") << QStringLiteral("slot-teal") << false;
}

void tst_AppDesktopStateStore::savePaletteSlot()
{
    QFETCH(QString, slotID);
    QFETCH(QString, expected);
    QFETCH(bool, written);
    StoreFixture fixture;
    fixture.putRecords({storedRecord(QStringLiteral("A"), 0, {}, QStringLiteral("Mail"), QStringLiteral("slot-teal"))});
    AppDesktopStateStore &store = fixture.open();
    const auto writes = fixture.files->track_writes();

    store.savePaletteSlot(slotID, QStringLiteral("A"));

    QCOMPARE(store.overlayState(QStringLiteral("A"))->paletteSlotID, expected);
    QCOMPARE(store.overlayState(QStringLiteral("A"))->customName, DesktopName::create(QStringLiteral("Mail")));
    QCOMPARE(writes->size(), written ? 1 : 0);
    // Checked even when nothing was written, since the fixture's file already holds slot-teal in
    // that case.
    QCOMPARE(fixture.fileModel()->axOverlayRecords.first().paletteSlotID, expected);
}

void tst_AppDesktopStateStore::overlayStateLooksUpByHash()
{
    StoreFixture fixture;
    fixture.putRecords({storedRecord(QStringLiteral("A"), 0), storedRecord(QStringLiteral("B"), 1)});
    AppDesktopStateStore &store = fixture.open();

    QCOMPARE(store.overlayState(QStringLiteral("B"))->lastKnownVisibleOrder, 1);
    QCOMPARE(store.overlayState(QStringLiteral("C")), std::nullopt);
    // Lookup is by exact hash text, so case matters.
    QCOMPARE(store.overlayState(QStringLiteral("b")), std::nullopt);
}

void tst_AppDesktopStateStore::resets()
{
    StoreFixture fixture;
    fixture.putRecords({storedRecord(QStringLiteral("A"), 0, at("D", 0), QStringLiteral("Mail"))});
    AppDesktopStateStore &store = fixture.open();
    // Observing A on display D, with D named, synchronizes the store and teaches it the display's
    // name.
    store.observeObservedStrip(ObservedDesktopStripState::observingAXHashes(
        {QStringLiteral("A")}, {}, {{QStringLiteral("A"), QStringLiteral("D")}},
        {{QStringLiteral("D"), QStringLiteral("Studio Display")}}));
    QVERIFY(store.syncStatus().isSynchronized());
    TestSupport::LogCapture capture;

    // Resetting the overlay state writes an empty record list at version 14 but keeps the display
    // names learned from observation.
    store.resetDesktopOverlayState();
    QVERIFY(store.axOverlayRecords().isEmpty());
    QVERIFY(store.visibleStripState().isEmpty());
    QCOMPARE(store.syncStatus(), AXOverlaySyncStatus::pending());
    QCOMPARE(store.displayNames().value(QStringLiteral("D")), QStringLiteral("Studio Display"));
    const std::optional<PersistedAppDesktopModel> model = fixture.fileModel();
    QVERIFY(model);
    QCOMPARE(model->version, 14);
    QVERIFY(model->axOverlayRecords.isEmpty());

    // resetState removes the file altogether, while the display names still survive.
    store.resetState();
    QVERIFY(!fixture.files->fileExists(StoreFixture::path()));
    QCOMPARE(store.palette(), DesktopPalette::defaultPalette());
    QCOMPARE(store.syncStatus(), AXOverlaySyncStatus::pending());
    QCOMPARE(store.displayNames().value(QStringLiteral("D")), QStringLiteral("Studio Display"));

    // Without a file there is nothing to remove and nothing to report.
    store.resetState();
    QVERIFY(capture.lines().isEmpty());
}

void tst_AppDesktopStateStore::resetStateReportsFailedRemoval()
{
    StoreFixture fixture;
    fixture.putRecords({storedRecord(QStringLiteral("A"), 0)});
    AppDesktopStateStore &store = fixture.open();
    fixture.files->simulate_removeFailure(true);
    TestSupport::LogCapture capture;

    // A failed removal still clears the records in memory, but the file stays and one line is
    // logged.
    store.resetState();

    QVERIFY(store.axOverlayRecords().isEmpty());
    QVERIFY(fixture.files->fileExists(StoreFixture::path()));
    QCOMPARE(capture.lines(), QStringList{line(QStringLiteral("Failed to remove persisted desktop model file"))});
}

void tst_AppDesktopStateStore::displaySummaries()
{
    StoreFixture fixture;
    // Summaries come only from records with a display position, grouped per display and ordered by
    // display identifier, each with its count; C0 has no position and is left out, while A1 counts
    // though it has no visible order.
    fixture.putRecords({
        storedRecord(QStringLiteral("B0"), 0, at("B", 0)),
        storedRecord(QStringLiteral("A0"), 1, at("A", 0)),
        storedRecord(QStringLiteral("B1"), 2, at("B", 1)),
        storedRecord(QStringLiteral("C0"), 3),
        storedRecord(QStringLiteral("A1"), std::nullopt, at("A", 1)),
    });
    AppDesktopStateStore &store = fixture.open();
    // No display names were observed here, so each summary carries the name "Display".
    QCOMPARE(store.displaySummaries(),
             (QList<DesktopDisplaySummary>{{QStringLiteral("A"), QStringLiteral("Display"), 1},
                                           {QStringLiteral("B"), QStringLiteral("Display"), 2}}));

    // After an empty record list is reloaded there are no summaries.
    fixture.putRecords({});
    store.load();
    QVERIFY(store.displaySummaries().isEmpty());
}

void tst_AppDesktopStateStore::clearHistoryOnFreshStoreIsSilent()
{
    StoreFixture fixture;
    AppDesktopStateStore &store = fixture.open();
    QSignalSpy history(&store, &AppDesktopStateStore::historyChanged);
    QSignalSpy nextID(&store, &AppDesktopStateStore::nextHistoryIDChanged);

    // With no history, clearing emits neither signal, keeps the next ID at 1 and writes no file.
    store.clearHistory();

    QVERIFY(history.isEmpty());
    QVERIFY(nextID.isEmpty());
    QCOMPARE(store.nextHistoryID(), 1);
    QVERIFY(fixture.files->files().isEmpty());
}

void tst_AppDesktopStateStore::loadRereadsTheFile()
{
    StoreFixture fixture;
    AppDesktopStateStore &store = fixture.open();
    store.observeObservedStrip(ObservedDesktopStripState::observingAXHashes({QStringLiteral("A")}, {}, {}, {}));
    QVERIFY(store.syncStatus().isSynchronized());
    const auto writes = fixture.files->track_writes();

    fixture.putRecords({storedRecord(QStringLiteral("X"), 0, {}, QStringLiteral("Mail"))});
    QSignalSpy sync(&store, &AppDesktopStateStore::syncStatusChanged);
    // load replaces the records from the file, drops the observed strip and returns sync to
    // pending, emitting one signal, and writes nothing itself.
    store.load();

    QCOMPARE(store.axOverlayRecords(), (QList{storedRecord(QStringLiteral("X"), 0, {}, QStringLiteral("Mail"))}));
    QCOMPARE(store.syncStatus(), AXOverlaySyncStatus::pending());
    QVERIFY(store.visibleStripState().isEmpty());
    QCOMPARE(sync.size(), 1);
    QCOMPARE(writes->size(), 1); // only the test's own
}

void tst_AppDesktopStateStore::failedWriteKeepsOldFileAndNewState_data()
{
    QTest::addColumn<bool>("folderFails");
    QTest::newRow("write fails") << false;
    QTest::newRow("folder cannot be created") << true;
}

void tst_AppDesktopStateStore::failedWriteKeepsOldFileAndNewState()
{
    QFETCH(bool, folderFails);
    StoreFixture fixture;
    fixture.putRecords({storedRecord(QStringLiteral("A"), 0)});
    const QByteArray before = fixture.files->files().value(StoreFixture::path());
    AppDesktopStateStore &store = fixture.open();
    if (folderFails) {
        fixture.files->simulate_directoryCreationFailure(true);
    } else {
        fixture.files->simulate_writeFailure(true);
    }
    TestSupport::LogCapture capture;

    store.saveName(QStringLiteral("Mail"), QStringLiteral("A"));

    // Both failure paths end in the same single write-failure line.
    QCOMPARE(capture.lines(), QStringList{writeFailure});
    // The old file stays byte for byte while memory already holds the new name.
    QCOMPARE(fixture.files->files().value(StoreFixture::path()), before);
    QCOMPARE(store.overlayState(QStringLiteral("A"))->customName, DesktopName::create(QStringLiteral("Mail")));

    // The file catches up with the next successful write.
    fixture.files->simulate_writeFailure(false);
    fixture.files->simulate_directoryCreationFailure(false);
    // A later successful save writes the whole state, so the name whose write failed reaches the
    // file too.
    store.savePaletteSlot(QStringLiteral("slot-red"), QStringLiteral("A"));
    QCOMPARE(fixture.fileModel()->axOverlayRecords.first().customName, QStringLiteral("Mail"));
}

void tst_AppDesktopStateStore::unusableFileIsKeptBeforeFirstWrite_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("loadedRecords");

    const QByteArray valid = PersistedAppDesktopModel::fromRecords({storedRecord(QStringLiteral("A"), 0)}).encode();
    // axHashText as a number cannot decode, so no records load.
    QTest::newRow("undecodable") << QByteArray("{\"version\":14,\"axOverlayRecords\":[{\"axHashText\":1}]}")
                                 << QString() << 0;
    // Two records with the same hash decode but are rejected as a whole, so none load.
    QTest::newRow("rejected") << QByteArray(R"({"version":14,"axOverlayRecords":[)"
                                            R"({"axHashText":"A","axHashLastSeenAt":1,"lastKnownVisibleOrder":0},)"
                                            R"({"axHashText":"A","axHashLastSeenAt":2}]})")
                              << QString() << 0;
    QTest::newRow("unreadable") << valid << QStringLiteral("read failure") << 0;
    // A newer version still loads its one record, yet it is backed up before the first write
    // replaces it.
    QTest::newRow("newer version") << QByteArray(valid).replace("\"version\":14", "\"version\":15") << QString() << 1;
}

void tst_AppDesktopStateStore::unusableFileIsKeptBeforeFirstWrite()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, situation);
    QFETCH(int, loadedRecords);
    StoreFixture fixture;
    fixture.putFile(contents);
    if (situation == QLatin1String("read failure")) {
        fixture.files->simulate_readFailure(true);
    }
    fixture.clock->set(1765547123.5); // 2025-12-12 13:45:23 UTC
    AppDesktopStateStore &store = fixture.open();
    QCOMPARE(store.axOverlayRecords().size(), loadedRecords);

    // Loading alone never writes.
    QCOMPARE(fixture.files->files(), (QHash<QString, QByteArray>{{StoreFixture::path(), contents}}));

    fixture.files->simulate_readFailure(false);
    TestSupport::LogCapture capture;
    // The first write after such a load moves the old file aside under a name carrying the clock
    // time, then writes the new state.
    store.observeObservedStrip(ObservedDesktopStripState::observingAXHashes({QStringLiteral("N")}, {}, {}, {}));

    const QString backup = StoreFixture::path() + QStringLiteral(".bak-20251212T134523Z");
    QCOMPARE(fixture.files->files().value(backup), contents);
    QCOMPARE(
        capture.lines(),
        QStringList{line(
            QStringLiteral("Moved the previous persisted desktop model file to %1 before replacing it").arg(backup))});
    QVERIFY(fixture.fileModel());
    QCOMPARE(fixture.fileModel()->axOverlayRecords.first().axHashText, QStringLiteral("N"));

    // Once kept, later writes replace the new file as usual.
    capture.clear();
    // Later saves replace the file in place without another backup or log line.
    store.saveName(QStringLiteral("Mail"), QStringLiteral("N"));
    QVERIFY(capture.lines().isEmpty());
    // Two files: the new state file and its single backup.
    QCOMPARE(fixture.files->files().size(), 2);
}

void tst_AppDesktopStateStore::olderFileIsRewrittenWithoutBackup()
{
    StoreFixture fixture;
    // A version 12 file with its own palette still decodes, so it is rewritten without a backup.
    fixture.putFile(R"({"version":12,"palette":[{"id":"c","red":0.7,"green":0.29,"blue":0.2,"alpha":0.96}],)"
                    R"("axOverlayRecords":[{"axHashText":"A","axHashLastSeenAt":1,"lastKnownVisibleOrder":0,)"
                    R"("paletteSlotID":"c","customName":"Mail"}]})");
    AppDesktopStateStore &store = fixture.open();
    TestSupport::LogCapture capture;

    store.savePaletteSlot(QStringLiteral("slot-teal"), QStringLiteral("A"));

    QVERIFY(capture.lines().isEmpty());
    QCOMPARE(fixture.files->files().size(), 1);
    // The rewrite drops the palette key and raises the version to 14 while keeping the record's
    // name.
    QVERIFY(!fixture.files->files().value(StoreFixture::path()).contains("palette\""));
    QCOMPARE(fixture.fileModel()->version, 14);
    QCOMPARE(fixture.fileModel()->axOverlayRecords.first().customName, QStringLiteral("Mail"));
}

void tst_AppDesktopStateStore::backupNeverReplacesAnEarlierOne()
{
    StoreFixture fixture;
    fixture.putFile("not json");
    // This is the name a backup would take at the fixture's clock of 1000 seconds, so the store
    // must pick another.
    const QString first = StoreFixture::path() + QStringLiteral(".bak-19700101T001640Z");
    fixture.files->writeAtomically(first, "earlier backup");
    AppDesktopStateStore &store = fixture.open();

    store.resetDesktopOverlayState();

    QCOMPARE(fixture.files->files().value(first), QByteArray("earlier backup"));
    // The new backup takes a "-2" suffix, leaving the earlier one as it was.
    QCOMPARE(fixture.files->files().value(first + QStringLiteral("-2")), QByteArray("not json"));
    QVERIFY(fixture.fileModel());
}

void tst_AppDesktopStateStore::failedBackupLeavesFileAndSkipsWrite()
{
    StoreFixture fixture;
    fixture.putFile("not json");
    AppDesktopStateStore &store = fixture.open();
    fixture.files->simulate_moveFailure(true);
    TestSupport::LogCapture capture;

    // When moving the file aside fails, the store writes nothing rather than overwrite the file it
    // could not keep.
    store.resetDesktopOverlayState();

    // Only the original file remains, and the log shows the backup failure followed by the write
    // failure.
    QCOMPARE(fixture.files->files(), (QHash<QString, QByteArray>{{StoreFixture::path(), "not json"}}));
    QCOMPARE(
        capture.lines(),
        (QStringList{line(QStringLiteral(
                         "Failed to back up the previous persisted desktop model file; left it in place unchanged")),
                     line(QStringLiteral("Failed to write persisted desktop model"))}));

    fixture.files->simulate_moveFailure(false);
    store.resetDesktopOverlayState();
    // Once moves work again, the next write makes both the backup and the new file.
    QCOMPARE(fixture.files->files().size(), 2);
    QVERIFY(fixture.fileModel());
}

void tst_AppDesktopStateStore::realFilesystem()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = ProductIdentity::stateFilePath(home.path());
    TestSupport::LogCapture capture;

    {
        AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());
        // Constructing the store alone does not create the folder.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
        // The folder is made by the first write.
        store.observeObservedStrip(ObservedDesktopStripState::observingAXHashes({QStringLiteral("A")}, {}, {}, {}));
        store.saveName(QStringLiteral("Mail"), QStringLiteral("A"));
        QVERIFY(QFileInfo(path).isFile());
        // After the save the folder holds only the state file as a regular file.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QStringLiteral("quillet.json")});
    }
    {
        AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());
        QCOMPARE(store.overlayState(QStringLiteral("A"))->customName, DesktopName::create(QStringLiteral("Mail")));
    }
    // A link the user made to a file elsewhere is followed.
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere.json"));
    QVERIFY(QFile::rename(path, elsewhere));
    // The state path becomes a link to the moved file, and the store reads through it.
    QVERIFY(QFile::link(elsewhere, path));
    {
        AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());
        QCOMPARE(store.overlayState(QStringLiteral("A"))->customName, DesktopName::create(QStringLiteral("Mail")));
    }
    QVERIFY(capture.lines().isEmpty());

    // A file that does not decode is moved aside, untouched, by the first write.
    QFile::remove(path);
    {
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Truncated JSON that cannot decode.
        broken.write("{\"version\":14,");
    }
    {
        AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());
        store.resetDesktopOverlayState();
    }
    const QStringList backups = QDir(QFileInfo(path).path()).entryList({QStringLiteral("quillet.json.bak-*")});
    QCOMPARE(backups.size(), 1);
    QCOMPARE(readFile(QFileInfo(path).path() + QLatin1Char('/') + backups.first()), QByteArray("{\"version\":14,"));
    // The reset wrote an empty record list in exactly this compact form.
    QCOMPARE(readFile(path), QByteArray(R"({"version":14,"axOverlayRecords":[]})"));

    // A folder at the path is neither read nor removed.
    QFile::remove(path);
    // mkpath puts a folder at the state file's own path.
    QVERIFY(QDir().mkpath(path));
    capture.clear();
    {
        AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());
        store.resetState();
    }
    QVERIFY(QFileInfo(path).isDir());
    // Both reading and removing a folder fail and are logged, and the folder stays.
    QCOMPARE(capture.lines(), (QStringList{line(QStringLiteral("Failed to read persisted desktop model file")),
                                           line(QStringLiteral("Failed to remove persisted desktop model file"))}));
}

void tst_AppDesktopStateStore::aRenameTheDiskRefusesLeavesTheNamesOnDisk()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString path = ProductIdentity::stateFilePath(home.path());
    AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());
    store.observeObservedStrip(
        ObservedDesktopStripState::observingAXHashes({QStringLiteral("A"), QStringLiteral("B")}, {}, {}, {}));
    store.saveName(QStringLiteral("Alpha"), QStringLiteral("A"));
    const QByteArray before = readFile(path);
    QVERIFY(before.contains("Alpha"));
    TestSupport::LogCapture capture;

    {
        // Half of the file fits on the disk.
        TestSupport::FileSizeLimit fullDisk(rlim_t(before.size() / 2));
        // isActive confirms the limit took effect, so the save below really fails partway.
        QVERIFY(fullDisk.isActive());
        store.saveName(QStringLiteral("Beta"), QStringLiteral("B"));
    }

    QCOMPARE(capture.lines(), QStringList{writeFailure});
    // The failed write leaves the old file byte for byte and no hidden temporary in the folder.
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("quillet.json")});
    // Memory keeps the name the disk refused.
    QCOMPARE(store.overlayState(QStringLiteral("B"))->customName, DesktopName::create(QStringLiteral("Beta")));

    // With room on the disk again, the next rename writes the refused one too.
    store.saveName(QStringLiteral("Ada"), QStringLiteral("A"));
    // A new store reads the file back, showing that both names reached the disk.
    AppDesktopStateStore restarted(path, DesktopStateFileManager::createSystem());
    QCOMPARE(restarted.overlayState(QStringLiteral("A"))->customName, DesktopName::create(QStringLiteral("Ada")));
    QCOMPARE(restarted.overlayState(QStringLiteral("B"))->customName, DesktopName::create(QStringLiteral("Beta")));
    // No further line was logged after the one failure.
    QCOMPARE(capture.lines(), QStringList{writeFailure});
}

void tst_AppDesktopStateStore::untrustedFilesAreRefusedAndKeptAside_data()
{
    // "fifo", "zero" or "huge", or else the file's contents.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kind");

    const QString unreadable = line(QStringLiteral("Failed to read persisted desktop model file"));
    const QString undecodable = line(QStringLiteral("Failed to decode persisted desktop model"));
    // Without the type check, opening the FIFO waits for a writer for ever.
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << unreadable << QStringLiteral("fifo");
    // The link points at a device that never ends; kindAt sees the link itself.
    QTest::newRow("a link to an endless device") << QStringLiteral("zero") << unreadable << QStringLiteral("link");
    // Sparse: refused by its size, not by reading it.
    QTest::newRow("a file past the size limit") << QStringLiteral("huge") << unreadable << QStringLiteral("file");
    // A repeated key makes the document undecodable even though each copy is valid on its own.
    QTest::newRow("record list given twice")
        << QStringLiteral(R"({"version":14,"axOverlayRecords":[{"axHashText":"A","axHashLastSeenAt":1,)"
                          R"("customName":"Mail"}],"axOverlayRecords":[]})")
        << undecodable << QStringLiteral("file");
    QTest::newRow("name given twice in a row")
        << QStringLiteral(R"({"version":14,"axOverlayRecords":[{"axHashText":"A","axHashLastSeenAt":1,)"
                          R"("customName":"Mail","customName":null}]})")
        << undecodable << QStringLiteral("file");
}

void tst_AppDesktopStateStore::untrustedFilesAreRefusedAndKeptAside()
{
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QFETCH(QString, kind);
    QTemporaryDir home;
    const QString path = ProductIdentity::stateFilePath(home.path());
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray encodedPath = QFile::encodeName(path);
    QByteArray contents;
    if (situation == QLatin1String("fifo")) {
        // A FIFO with no writer at the state path.
        QCOMPARE(::mkfifo(encodedPath.constData(), 0600), 0);
    } else if (situation == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (situation == QLatin1String("huge")) {
        QVERIFY(writeFile(path, QByteArray()));
        // Sets the size to maximumFileSize + 1 bytes without writing any data.
        QCOMPARE(::truncate(encodedPath.constData(), PersistedStateLoader::maximumFileSize + 1), 0);
    } else {
        // Any other situation is the file's contents themselves.
        contents = situation.toUtf8();
        QVERIFY(writeFile(path, contents));
    }
    TestSupport::LogCapture capture;

    AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());

    QVERIFY(store.axOverlayRecords().isEmpty());
    QCOMPARE(capture.lines(), QStringList{message});
    // Refusing the entry leaves it at the path with the same kind.
    QCOMPARE(kindAt(path), kind);

    // The first write moves the refused entry aside, whatever its kind, and writes a fresh file.
    store.resetDesktopOverlayState();

    const QStringList backups =
        QDir(QFileInfo(path).path()).entryList({QStringLiteral("quillet.json.bak-*")}, QDir::AllEntries | QDir::System);
    QCOMPARE(backups.size(), 1);
    const QString backup = QFileInfo(path).dir().filePath(backups.first());
    // The backup keeps the entry's kind, so the store renamed it rather than copying its contents.
    QCOMPARE(kindAt(backup), kind);
    // Only rows with real contents compare the backup's bytes.
    if (!contents.isEmpty()) {
        QCOMPARE(readFile(backup), contents);
    }
    // Each row ends with the same fresh, empty record list at the path.
    QCOMPARE(readFile(path), QByteArray(R"({"version":14,"axOverlayRecords":[]})"));
}

void tst_AppDesktopStateStore::leftoverTemporariesAreRemoved()
{
    QTemporaryDir home;
    const QString path = ProductIdentity::stateFilePath(home.path());
    const QDir folder = QFileInfo(path).dir();
    QVERIFY(QDir().mkpath(folder.path()));
    const QByteArray saved = PersistedAppDesktopModel::fromRecords({storedRecord(QStringLiteral("A"), std::nullopt,
                                                                                 std::nullopt, QStringLiteral("Mail"))})
                                 .encode();
    QVERIFY(writeFile(path, saved));
    // Complete copies of a save that was killed between writing its temporary and renaming it, a while ago.
    for (const QString &name : {QStringLiteral("quillet.json.pQwYpR"), QStringLiteral("quillet.json.a1B2c3")}) {
        QVERIFY(writeFile(folder.filePath(name), saved));
        // Aged by two minutes so they count as left over; the fresh name below is not aged and
        // stays.
        QVERIFY(TestSupport::makeOlder(folder.filePath(name), std::chrono::minutes(2)));
    }
    // Not of the pattern, not a regular file, or not beside the file: left alone.
    const QString outside = home.filePath(QStringLiteral("outside.txt"));
    QVERIFY(writeFile(outside, "keep"));
    // Each name misses the pattern in one way: another suffix, seven or five characters, a dash,
    // another base name or no dot.
    const QStringList kept{
        QStringLiteral("quillet.json.ax-events.jsonl"),
        QStringLiteral("quillet.json.bak-20251212T134523Z"),
        QStringLiteral("quillet.json.abcdefg"),
        QStringLiteral("quillet.json.abcde"),
        QStringLiteral("quillet.json.abc-ef"),
        QStringLiteral("other.json.pQwYpR"),
        QStringLiteral("quillet.jsonXpQwYpR"),
        // A save in flight in a copy that could not take the instance lock.
        QStringLiteral("quillet.json.Fresh1"),
    };
    for (const QString &name : kept) {
        QVERIFY(writeFile(folder.filePath(name), "keep"));
    }
    // A link and a folder whose names fit the pattern are kept because they are not regular files.
    QVERIFY(QFile::link(outside, folder.filePath(QStringLiteral("quillet.json.Lnk123"))));
    QVERIFY(folder.mkdir(QStringLiteral("quillet.json.Dir123")));
    TestSupport::LogCapture capture;

    AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());

    // Removing the leftovers does not disturb loading the real file.
    QCOMPARE(store.overlayState(QStringLiteral("A"))->customName, DesktopName::create(QStringLiteral("Mail")));
    QStringList expected = kept;
    expected << QStringLiteral("quillet.json") << QStringLiteral("quillet.json.Lnk123")
             << QStringLiteral("quillet.json.Dir123");
    expected.sort();
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name), expected);
    // The file the link points to is untouched.
    QCOMPARE(readFile(outside), QByteArray("keep"));
    QCOMPARE(kindAt(folder.filePath(QStringLiteral("quillet.json.Lnk123"))), QStringLiteral("link"));
    QStringList lines = capture.lines();
    // Sorted so the comparison does not depend on the order in which the leftovers are removed.
    lines.sort();
    QCOMPARE(lines,
             (QStringList{line(QStringLiteral("Removed quillet.json.a1B2c3, left behind by an interrupted save")),
                          line(QStringLiteral("Removed quillet.json.pQwYpR, left behind by an interrupted save"))}));
}

void tst_AppDesktopStateStore::relativePathStaysInMemory()
{
    // No data folder known: the product's path comes out relative, and the working directory holds a file there.
    QTemporaryDir workingDirectory;
    const QString previous = QDir::currentPath();
    // The working directory moves to a temporary folder so the relative path resolves there.
    QVERIFY(QDir::setCurrent(workingDirectory.path()));
    // An empty data folder gives a relative state path.
    const QString path = ProductIdentity::stateFilePath(QString());
    QVERIFY(QDir::isRelativePath(path));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile stranger(path);
        QVERIFY(stranger.open(QIODevice::WriteOnly));
        // A file the store must neither read nor replace.
        stranger.write("not ours");
    }
    TestSupport::LogCapture capture;
    {
        // With a relative path the store keeps its state in memory only: the save fails to write
        // and the resets touch nothing on disk.
        AppDesktopStateStore store(path, DesktopStateFileManager::createSystem());
        store.observeObservedStrip(ObservedDesktopStripState::observingAXHashes({QStringLiteral("A")}, {}, {}, {}));
        store.saveName(QStringLiteral("Mail"), QStringLiteral("A"));
        QCOMPARE(store.overlayState(QStringLiteral("A"))->customName, DesktopName::create(QStringLiteral("Mail")));
        store.resetState();
        store.resetDesktopOverlayState();
    }
    const QStringList lines = capture.lines();
    // Restored before the checks, since a failing comparison returns from the test at once.
    QVERIFY(QDir::setCurrent(previous));

    QCOMPARE(lines.first(), QStringLiteral("AppDesktopStateStore: No usable location for the persisted desktop model; "
                                           "keeping it in memory"));
    QVERIFY(lines.contains(QStringLiteral("AppDesktopStateStore: Failed to write persisted desktop model")));
    // The stranger's file is never read, so no decode message appears.
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("decod")));
    // The file at the relative path keeps its bytes, and no backup or temporary appears beside it.
    QCOMPARE(readFile(workingDirectory.filePath(path)), QByteArray("not ours"));
    QCOMPARE(QDir(QFileInfo(workingDirectory.filePath(path)).path()).entryList(QDir::Files),
             QStringList{QStringLiteral("quillet.json")});
}

QTEST_GUILESS_MAIN(tst_AppDesktopStateStore)
#include "tst_AppDesktopStateStore.moc"
