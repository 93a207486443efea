/*
 * Tests the JSON-file settings store. Values round-trip with their kind, and a file that cannot be
 * used reads as empty with one logged reason. Changes merge with edits made to the file in the
 * meantime. A write the disk refuses leaves the old file in place, and the pending change reaches
 * disk with the next one. An unusable file is moved to a backup only when the first change
 * replaces it. Each test builds fresh JsonFileUserDefaults objects on a temporary path and rereads
 * through a second object to see what reached the disk.
 */
#include "QuilletKit/Platform/UserDefaults.h"
#include "Support/FileContents.h"
#include "Support/FileSizeLimit.h"
#include "Support/LogCapture.h"
#include "Support/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace QuilletKit;

namespace {

// Folds a variant's type into a kind a JSON file can keep. Int, LongLong and Double all count as
// "number", so the check does not depend on which numeric type a reread yields. Any other type
// falls back to its type name, so a mismatch shows in the failure message.
QString kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QStringLiteral("number");
    case QMetaType::QString:
        return QStringLiteral("text");
    default:
        return QString::fromLatin1(value.typeName());
    }
}

// What is at the path, without following a link: "file", "link", "fifo" or "none".
QString kindAt(const QString &path)
{
    const QFileInfo info(path);
    // isSymLink is asked first because exists() follows a link and would report on its target.
    if (info.isSymLink()) {
        return QStringLiteral("link");
    }
    if (!info.exists()) {
        return QStringLiteral("none");
    }
    // Anything that exists and is not a regular file is reported as "fifo".
    return info.isFile() ? QStringLiteral("file") : QStringLiteral("fifo");
}

} // namespace

class tst_UserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typesSurviveTheFile_data();
    void typesSurviveTheFile();
    void unreadableFileReadsAsEmpty();
    void removeForgetsTheKey();
    void aSettingEditedInTheFileMeanwhileIsKept();
    void aChangeTheDiskRefusesLeavesTheFileAndIsWrittenNextTime();
    void whatIsNotUsedIsKeptAsideBeforeTheFirstChange_data();
    void whatIsNotUsedIsKeptAsideBeforeTheFirstChange();
    void aValueOfTheWrongTypeKeepsTheRestOfTheFile();
};

void tst_UserDefaults::typesSurviveTheFile_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expectedKind");
    QTest::newRow("bool") << QVariant(false) << QStringLiteral("bool");
    QTest::newRow("number") << QVariant(1) << QStringLiteral("number");
    // The text "true" has to come back as text, not be turned into a bool.
    QTest::newRow("text") << QVariant(QStringLiteral("true")) << QStringLiteral("text");
}

void tst_UserDefaults::typesSurviveTheFile()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expectedKind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));

    // Separate objects do the write and the read, so the value has to pass through the file rather
    // than any in-memory copy.
    JsonFileUserDefaults(path).setValue(QStringLiteral("menuBarPreviewEnabled"), stored);
    const QVariant read = JsonFileUserDefaults(path).value(QStringLiteral("menuBarPreviewEnabled"));

    QCOMPARE(kindOf(read), expectedKind);
    QCOMPARE(read.toString(), stored.toString());
}

void tst_UserDefaults::unreadableFileReadsAsEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    // The capture starts before the store is built, so the warning the constructor logs is caught.
    TestSupport::LogCapture log;

    const JsonFileUserDefaults defaults(path);

    QVERIFY(!defaults.value(QStringLiteral("menuBarPreviewEnabled")).isValid());
    QCOMPARE(log.lines(), QStringList{QStringLiteral("UserDefaults: Settings file not used, every setting keeps its "
                                                     "default: %1 is not JSON (unterminated object at offset 3)")
                                          .arg(path)});
}

void tst_UserDefaults::removeForgetsTheKey()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    JsonFileUserDefaults defaults(path);
    defaults.setValue(QStringLiteral("a"), true);
    defaults.remove(QStringLiteral("a"));

    // A fresh object no longer sees the key, which shows remove also rewrote the file.
    QVERIFY(!JsonFileUserDefaults(path).value(QStringLiteral("a")).isValid());
}

void tst_UserDefaults::aSettingEditedInTheFileMeanwhileIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    JsonFileUserDefaults defaults(path);
    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), true);
    const QByteArray editedByHand = R"({"menuBarPreviewEnabled":true,"updateFeedURL":"https://example.org/feed"})";
    // The file is rewritten behind the store's back, adding a key the store has never seen.
    QVERIFY(TestSupport::writeFile(path, editedByHand));

    // This write has to merge into the file's current contents rather than overwrite them with the
    // store's older copy.
    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), false);

    const JsonFileUserDefaults reread(path);
    QCOMPARE(reread.value(QStringLiteral("menuBarPreviewEnabled")), QVariant(false));
    QCOMPARE(reread.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));
    // After its own write, the original object also sees the hand-added key.
    QCOMPARE(defaults.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));
}

void tst_UserDefaults::aChangeTheDiskRefusesLeavesTheFileAndIsWrittenNextTime()
{
    QTemporaryDir dir;
    // The subfolder does not exist yet, so the first setValue has to create it.
    const QString path = dir.filePath(QStringLiteral("verrow/defaults.json"));
    JsonFileUserDefaults defaults(path);
    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), true);
    const QByteArray before = TestSupport::readFile(path);
    QVERIFY(!before.isEmpty());
    TestSupport::LogCapture log;

    {
        // Caps the process's file size at the current file's length, so writing a longer document
        // fails with EFBIG. The cap lifts when this scope ends.
        TestSupport::FileSizeLimit fullDisk(rlim_t(before.size()));
        QVERIFY(fullDisk.isActive());
        defaults.setValue(QStringLiteral("updateFeedURL"), QStringLiteral("https://example.org/feed"));
    }

    QCOMPARE(log.lines(), QStringList{QStringLiteral("UserDefaults: Settings could not be saved: Cannot write %1: %2")
                                          .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG)))});
    // The refused save leaves the old contents in place.
    QCOMPARE(TestSupport::readFile(path), before);
    // No temporary or partial file is left beside the settings file.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("verrow"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("defaults.json")});
    // The refused change still holds in memory.
    QCOMPARE(defaults.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));

    // This change succeeds, and it has to carry the earlier refused change to disk as well.
    defaults.remove(QStringLiteral("menuBarPreviewEnabled"));

    const JsonFileUserDefaults reread(path);
    QVERIFY(!reread.value(QStringLiteral("menuBarPreviewEnabled")).isValid());
    QCOMPARE(reread.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));
    // Only the one refused save was logged; the successful write adds nothing.
    QCOMPARE(log.lines().size(), 1);
}

void tst_UserDefaults::whatIsNotUsedIsKeptAsideBeforeTheFirstChange_data()
{
    // What is put at the path, or else the file's contents.
    QTest::addColumn<std::optional<TestSupport::Unreadable>>("unreadable");
    QTest::addColumn<QByteArray>("contents");
    // Why the file is not used, "%1" for its path.
    QTest::addColumn<QString>("reason");

    using TestSupport::Unreadable;
    // Without the look before the open, the start waits for a writer for ever.
    QTest::newRow("a FIFO") << std::optional(Unreadable::fifo) << QByteArray()
                            << QStringLiteral("%1 is a FIFO, not a regular file");
    // Without it, the start reads until memory runs out.
    QTest::newRow("a link to an endless device") << std::optional(Unreadable::endlessDevice) << QByteArray()
                                                 << QStringLiteral("%1 is a character device, not a regular file");
    // The unreadable entries are made one byte larger than maximumFileSize, which the reason
    // quotes as 1048576 bytes.
    QTest::newRow("a file past the size limit")
        << std::optional(Unreadable::huge) << QByteArray() << QStringLiteral("%1 is larger than 1048576 bytes");
    // A trailing comma before the closing brace makes the text invalid JSON, even though every key
    // before it is well formed.
    QTest::newRow("a trailing comma")
        << std::optional<Unreadable>()
        << QByteArray("{\"updateFeedURL\": \"https://example.org/feed\", \"updateFeedPublicKey\": \"a2V5\",}")
        << QStringLiteral("%1 is not JSON (object is missing after a comma at offset 77)");
    // Valid JSON whose top level is an array is rejected too, because settings are read from an
    // object only.
    QTest::newRow("a list") << std::optional<Unreadable>()
                            << QByteArray("[{\"updateFeedURL\": \"https://example.org/feed\"}]")
                            << QStringLiteral("%1 holds no JSON object");
}

void tst_UserDefaults::whatIsNotUsedIsKeptAsideBeforeTheFirstChange()
{
    QFETCH(std::optional<TestSupport::Unreadable>, unreadable);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    if (unreadable) {
        // Every unreadable kind receives the limit plus one, which the huge kind needs to cross
        // the limit.
        QVERIFY(TestSupport::putUnreadable(*unreadable, path, JsonFileUserDefaults::maximumFileSize + 1));
    } else {
        QVERIFY(TestSupport::writeFile(path, contents));
    }
    // Records what sits at the path before the store opens it, so the test can show nothing there
    // changes until a write.
    const QString kind = kindAt(path);
    TestSupport::LogCapture log;

    JsonFileUserDefaults defaults(path);

    QVERIFY(!defaults.value(QStringLiteral("updateFeedURL")).isValid());
    QCOMPARE(log.lines(), QStringList{QStringLiteral("UserDefaults: Settings file not used, every setting keeps its "
                                                     "default: ") +
                                      reason.arg(path)});
    // Reading alone does not move or alter the unused entry.
    QCOMPARE(kindAt(path), kind);
    log.clear();

    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), false);

    // Backups are named after the file with a .bak- suffix. System and Hidden are included so a
    // FIFO or a link kept as a backup is still listed.
    const QStringList backups =
        QDir(dir.path())
            .entryList({QStringLiteral("defaults.json.bak-*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
    QCOMPARE(backups.size(), 1);
    const QString backup = dir.filePath(backups.first());
    QCOMPARE(log.lines(), QStringList{QStringLiteral("UserDefaults: Moved the settings file that was not used to %1 "
                                                     "before replacing it")
                                          .arg(backup)});
    // The backup is the same kind of entry as the original, so the original was moved as it was
    // rather than read and copied.
    QCOMPARE(kindAt(backup), kind);
    // Only the rows with contents have bytes to compare; unreadable entries are checked by kind
    // alone.
    if (!contents.isEmpty()) {
        QCOMPARE(TestSupport::readFile(backup), contents);
    }
    // The path now holds a regular file carrying the new setting.
    QCOMPARE(kindAt(path), QStringLiteral("file"));
    const JsonFileUserDefaults reread(path);
    QCOMPARE(reread.value(QStringLiteral("menuBarPreviewEnabled")), QVariant(false));

    // Once kept, later changes replace the new file as usual.
    log.clear();
    // A further change neither logs anything nor makes a second backup.
    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), true);
    QVERIFY(log.lines().isEmpty());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("defaults.json.bak-*")}, QDir::AllEntries | QDir::System),
             backups);
}

// A string where a bool is expected does not make the whole file unusable. Only that value is
// replaced, the other keys stay, and no backup is made.
void tst_UserDefaults::aValueOfTheWrongTypeKeepsTheRestOfTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QByteArray contents = R"({"menuBarPreviewEnabled": "no", "updateFeedURL": "https://example.org/feed"})";
    QVERIFY(TestSupport::writeFile(path, contents));
    TestSupport::LogCapture log;
    JsonFileUserDefaults defaults(path);

    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), false);

    // The mistyped value draws no warning.
    QVERIFY(log.lines().isEmpty());
    // Only the settings file is in the folder, so no backup was made.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden),
             QStringList{QStringLiteral("defaults.json")});
    const JsonFileUserDefaults reread(path);
    QCOMPARE(reread.value(QStringLiteral("menuBarPreviewEnabled")), QVariant(false));
    QCOMPARE(reread.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));
}

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_UserDefaults.moc"
