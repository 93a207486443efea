/*
 * Exercises the real folder watch, SpacesConfigurationFileChangeMonitor. Each test gets a fresh
 * temporary folder, and init has already written the Spaces file into it. The watch covers the
 * folder containing the given file: any change in it, even to another entry or only to attributes,
 * is reported as spacesFile. Starting again replaces the callback, stop may be called repeatedly,
 * and a missing folder leaves the monitor idle. Events arrive through the event loop, so checks
 * wait on them with a timeout.
 */
#include "QuilletKit/Spaces/SpacesConfigurationFileChangeMonitor.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;

namespace {

using Change = std::function<bool(const QDir &)>;

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Succeeds only when every byte was written, so a short write fails the test setup.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

Q_DECLARE_METATYPE(Change)

// The real folder watch: real files in a temporary folder, waited for as the events arrive.
class tst_SpacesConfigurationFileChangeMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyChangeInTheFolderCountsAsTheSpacesFile_data();
    void everyChangeInTheFolderCountsAsTheSpacesFile();
    void restartingReplacesTheWatchAndStopEndsIt();
    void aMissingFolderLeavesTheMonitorIdle();

private:
    // The file itself need not be watched directly; its parent is what directoryPath must return.
    QString spacesFilePath() const { return m_folder->filePath(QStringLiteral("com.apple.spaces.plist")); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

void tst_SpacesConfigurationFileChangeMonitor::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(writeFile(spacesFilePath(), "before"));
}

void tst_SpacesConfigurationFileChangeMonitor::cleanup()
{
    m_folder.reset();
}

void tst_SpacesConfigurationFileChangeMonitor::everyChangeInTheFolderCountsAsTheSpacesFile_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("the Spaces file replaced whole") << Change([](const QDir &folder) {
        QSaveFile file(folder.filePath(QStringLiteral("com.apple.spaces.plist")));
        // QSaveFile writes a temporary file and renames it over the target on commit, so this is a
        // whole replacement, not an in-place edit.
        return file.open(QIODevice::WriteOnly) && file.write("after") == 5 && file.commit();
    });
    QTest::newRow("another entry created") << Change(
        [](const QDir &folder) { return writeFile(folder.filePath(QStringLiteral("com.apple.dock.plist")), "dock"); });
    QTest::newRow("only the attributes of the Spaces file") << Change([](const QDir &folder) {
        return QFile::setPermissions(folder.filePath(QStringLiteral("com.apple.spaces.plist")),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    });
    QTest::newRow("the Spaces file removed") << Change(
        [](const QDir &folder) { return QFile::remove(folder.filePath(QStringLiteral("com.apple.spaces.plist"))); });
}

void tst_SpacesConfigurationFileChangeMonitor::everyChangeInTheFolderCountsAsTheSpacesFile()
{
    QFETCH(Change, change);
    SpacesConfigurationFileChangeMonitor monitor(spacesFilePath());
    QCOMPARE(monitor.directoryPath(), m_folder->path());
    QList<DesktopTopologyChangeSource> reported;
    monitor.start([&](DesktopTopologyChangeSource source) { reported.append(source); });
    QVERIFY(monitor.isWatching());

    QVERIFY(change(QDir(m_folder->path())));
    // Several events may arrive for one change, so the check only requires at least one.
    QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty(), 5000);
    // Every reported source must be spacesFile, whatever entry in the folder changed.
    QCOMPARE(reported.count(DesktopTopologyChangeSource::spacesFile), reported.size());
}

void tst_SpacesConfigurationFileChangeMonitor::restartingReplacesTheWatchAndStopEndsIt()
{
    SpacesConfigurationFileChangeMonitor monitor(spacesFilePath());
    int firstCalls = 0;
    int secondCalls = 0;
    monitor.start([&](DesktopTopologyChangeSource) { ++firstCalls; });
    monitor.start([&](DesktopTopologyChangeSource) { ++secondCalls; });
    // A sibling entry is enough to fire the watch, so writing it does not touch the Spaces file
    // itself.
    QVERIFY(writeFile(spacesFilePath() + QStringLiteral(".new"), "x"));
    QTRY_VERIFY_WITH_TIMEOUT(secondCalls > 0, 5000);
    // After the restart, only the second callback may be called.
    QCOMPARE(firstCalls, 0);

    monitor.stop();
    QVERIFY(!monitor.isWatching());
    // A second stop on an idle monitor must be harmless.
    monitor.stop();
    QVERIFY(!monitor.isWatching());
}

void tst_SpacesConfigurationFileChangeMonitor::aMissingFolderLeavesTheMonitorIdle()
{
    SpacesConfigurationFileChangeMonitor monitor(m_folder->filePath(QStringLiteral("Missing/com.apple.spaces.plist")));
    bool called = false;
    monitor.start([&](DesktopTopologyChangeSource) { called = true; });
    QVERIFY(!monitor.isWatching());
    QVERIFY(!called);

    // A plain file where the folder should be is no folder either.
    SpacesConfigurationFileChangeMonitor onAFile(spacesFilePath() + QStringLiteral("/com.apple.spaces.plist"));
    onAFile.start([&](DesktopTopologyChangeSource) { called = true; });
    QVERIFY(!onAFile.isWatching());
}

QTEST_GUILESS_MAIN(tst_SpacesConfigurationFileChangeMonitor)
#include "tst_SpacesConfigurationFileChangeMonitor.moc"
