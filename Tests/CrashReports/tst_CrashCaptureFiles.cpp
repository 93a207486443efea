/*
 * Tests CrashCaptureFiles, which walks writer folders named "<pid>-…" in the capture directory. It
 * asks a CrashWriterMonitor whether each writer still runs, projects each finished capture with
 * the projection's extension into a report under Reviewed, and then removes the settled folder. In
 * most tests a stub kernel given a set of running process identifiers stands in for the system.
 * The last test uses the system kernel and a real forked process whose start time and name decide
 * the answer. The fake projection accepts only bytes that begin with "capture:", so the tests can
 * make captures that fail to project. Other tests cover links, folders that are not private,
 * pruning Reviewed and stale temporaries of killed writes.
 */
#include "QuilletKit/CrashReports/CrashCaptureFiles.h"
#include "QuilletKit/CrashReports/SystemCrashWriterKernel.h"
#include "Support/InterruptedWrite.h"
#include "Support/VirtualScheduler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QuilletKit;

namespace {

// The settling rows show that the extension is matched with its case: a capture named "a.VCAP" is
// not taken.
const QString extension = QStringLiteral("vcap");

// Projects "capture:<text>" to {"capture":"<text>"} and refuses anything else.
CrashCaptureFiles::Projection fakeProjection()
{
    return {extension, [](const QByteArray &capture, QString *error) -> std::optional<QByteArray> {
                if (!capture.startsWith("capture:")) {
                    *error = QStringLiteral("not a capture");
                    return std::nullopt;
                }
                // mid(8) drops the eight-character "capture:" prefix, so "capture:segv" becomes
                // {"capture":"segv"}.
                return QByteArray("{\"capture\":\"") + capture.mid(8) + "\"}";
            }};
}

// lstat reports a link's own mode and not its target's. The mask keeps the permission, setuid,
// setgid and sticky bits. The zeroed struct makes a failed lstat read as mode 0.
mode_t modeOf(const QString &path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

} // namespace

class tst_CrashCaptureFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void writerNames_data();
    void writerNames();
    void missingFolderIsNoWriters();
    void endedWriterBecomesOnePrivateReport();
    void settling_data();
    void settling();
    void unprojectableCaptureStaysWithoutBlockingLaterWriters();
    void runningWritersAreWatchedOnce();
    void unsafeFoldersAreRefused_data();
    void unsafeFoldersAreRefused();
    void onlyTheNewestReviewedReportsAreKept();
    void aKilledWriteOfAReportIsRemovedOnceStale();
    void aWriterWhoseIdentifierARunningYoungerProcessHoldsHasEnded_data();
    void aWriterWhoseIdentifierARunningYoungerProcessHoldsHasEnded();

private:
    // Each call builds a new CrashCaptureFiles and a new monitor, so a second pass in a test
    // shares nothing held in memory with the first.
    CrashCaptureFiles files(std::set<pid_t> running = {});
    QString writer(const QString &name);
    void write(const QString &path, const QByteArray &bytes);

    // Reset for every test function and data row, so no two rows share folders.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_directory;
};

// m_directory is only named here and not created, so each test decides whether the capture folder
// exists at all.
void tst_CrashCaptureFiles::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_directory = m_root->filePath(QStringLiteral("CrashCapture"));
}

CrashCaptureFiles tst_CrashCaptureFiles::files(std::set<pid_t> running)
{
    return CrashCaptureFiles(
        m_directory,
        std::make_shared<CrashWriterMonitor>(std::make_unique<_StubbedCrashWriterKernel>(std::move(running))),
        fakeProjection());
}

// Creates the writer folder, and the capture folder with it, through mkpath and returns its path;
// mkpath's result is not checked.
QString tst_CrashCaptureFiles::writer(const QString &name)
{
    const QString path = m_directory + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

// A failed QVERIFY here returns only from this helper, but the failure is still recorded against
// the running test.
void tst_CrashCaptureFiles::write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// writerProcess takes the decimal digits before the first hyphen, allowing one leading plus and
// leading zeros. The value must be positive and fit a signed 32-bit int, so 2147483647 is taken
// and 2147483648 is not. Any refused name yields no value, compared here as 0.
void tst_CrashCaptureFiles::writerNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pid");
    QTest::newRow("pid and UUID") << QStringLiteral("4242-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0") << 4242;
    QTest::newRow("leading plus") << QStringLiteral("+17-x") << 17;
    QTest::newRow("leading zeros") << QStringLiteral("0042-x") << 42;
    QTest::newRow("largest pid") << QStringLiteral("2147483647-x") << 2147483647;
    QTest::newRow("Reviewed") << QStringLiteral("Reviewed") << 0;
    QTest::newRow("digits without hyphen") << QStringLiteral("4242") << 0;
    QTest::newRow("hyphen first") << QStringLiteral("-4242-x") << 0;
    QTest::newRow("zero") << QStringLiteral("0-x") << 0;
    QTest::newRow("above 32 bits") << QStringLiteral("2147483648-x") << 0;
    QTest::newRow("letters before the hyphen") << QStringLiteral("42a-x") << 0;
    QTest::newRow("two signs") << QStringLiteral("++42-x") << 0;
    QTest::newRow("sign alone") << QStringLiteral("+-x") << 0;
}

void tst_CrashCaptureFiles::writerNames()
{
    QFETCH(QString, name);
    QFETCH(int, pid);
    QCOMPARE(CrashCaptureFiles::writerProcess(name).value_or(0), pid);
}

// Without a capture folder both calls return no value and no error, "nothing to do" rather than a
// failure, and neither creates the folder.
void tst_CrashCaptureFiles::missingFolderIsNoWriters()
{
    const CrashCaptureFiles capture = files();
    const auto watched = capture.whenRunningWritersExit([] {});
    const auto prepared = capture.prepareCompletedReports();
    QVERIFY(!watched.value && watched.error.isEmpty());
    QVERIFY(!prepared.value && prepared.error.isEmpty());
    QVERIFY(!QFileInfo::exists(m_directory));
}

// A capture nested two folders down is still found. It becomes Reviewed/Verrow-<writer folder
// name>.json with mode 0600 inside a 0700 Reviewed, even under umask 0, and keeps the capture's
// modification time. Its writer folder is then removed, and Reviewed holds just that one file with
// no temporary beside it.
void tst_CrashCaptureFiles::endedWriterBecomesOnePrivateReport()
{
    const QString folder = writer(QStringLiteral("4242-ABC"));
    QDir().mkpath(folder + QStringLiteral("/deep/er"));
    const QString capture = folder + QStringLiteral("/deep/er/crash.vcap");
    write(capture, "capture:segv");
    // An hour back, so a copied time cannot be mistaken for the time the report was written.
    const QDateTime captured = QDateTime::currentDateTimeUtc().addSecs(-3600);
    {
        QFile file(capture);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(captured, QFileDevice::FileModificationTime));
    }
    ::umask(0);
    const auto prepared = files().prepareCompletedReports();
    ::umask(022);

    QVERIFY2(prepared.error.isEmpty(), qPrintable(prepared.error));
    QVERIFY(prepared.value);
    const QString output = m_directory + QStringLiteral("/Reviewed/Verrow-4242-ABC.json");
    QFile report(output);
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(report.readAll(), QByteArray("{\"capture\":\"segv\"}"));
    QCOMPARE(modeOf(output), mode_t(0600));
    QCOMPARE(modeOf(m_directory + QStringLiteral("/Reviewed")), mode_t(0700));
    QCOMPARE(QFileInfo(output).lastModified().toSecsSinceEpoch(), captured.toSecsSinceEpoch());
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(QDir(m_directory + QStringLiteral("/Reviewed")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// No row prepares a report. The writer folder remains only while its process runs or when the
// entry is a link, which is left in place rather than followed or removed.
void tst_CrashCaptureFiles::settling_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("folderRemains");
    QTest::newRow("still running") << QStringLiteral("running") << false << true;
    QTest::newRow("no capture") << QStringLiteral("empty") << false << false;
    QTest::newRow("empty capture") << QStringLiteral("zero") << false << false;
    QTest::newRow("oversized capture") << QStringLiteral("oversized") << false << false;
    QTest::newRow("other extension") << QStringLiteral("extension") << false << false;
    QTest::newRow("capture behind a link") << QStringLiteral("linked capture") << false << false;
    QTest::newRow("hidden partial capture") << QStringLiteral("hidden") << false << false;
    QTest::newRow("report already made") << QStringLiteral("reviewed exists") << false << false;
    QTest::newRow("writer entry is a link") << QStringLiteral("linked writer") << false << true;
    QTest::newRow("writer entry is a file") << QStringLiteral("file") << false << false;
}

void tst_CrashCaptureFiles::settling()
{
    QFETCH(QString, setup);
    QFETCH(bool, prepared);
    QFETCH(bool, folderRemains);
    // The folder name gives process 77, which the "running" row marks as alive.
    const QString name = QStringLiteral("77-X");
    const QString path = m_directory + QLatin1Char('/') + name;
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    // target.vcap is what the links in the link rows point at, and it must survive every row.
    write(elsewhere + QStringLiteral("/target.vcap"), "capture:theirs");
    std::set<pid_t> running;

    if (setup == QLatin1String("linked writer")) {
        QDir().mkpath(m_directory);
        QVERIFY(QFile::link(elsewhere, path));
    } else if (setup == QLatin1String("file")) {
        QDir().mkpath(m_directory);
        write(path, "capture:x");
    } else {
        writer(name);
    }
    if (setup == QLatin1String("running")) {
        running = {77};
        write(path + QStringLiteral("/a.vcap"), "capture:x");
    } else if (setup == QLatin1String("zero")) {
        write(path + QStringLiteral("/a.vcap"), "");
    } else if (setup == QLatin1String("oversized")) {
        // The "capture:" prefix puts this file eight bytes past maximumCaptureSize.
        write(path + QStringLiteral("/a.vcap"), "capture:" + QByteArray(CrashCaptureFiles::maximumCaptureSize, 'x'));
    } else if (setup == QLatin1String("extension")) {
        write(path + QStringLiteral("/a.VCAP"), "capture:x");
    } else if (setup == QLatin1String("linked capture")) {
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/target.vcap"), path + QStringLiteral("/a.vcap")));
    } else if (setup == QLatin1String("hidden")) {
        write(path + QStringLiteral("/.a.vcap"), "capture:x");
    } else if (setup == QLatin1String("reviewed exists")) {
        // An earlier report of the same name is neither overwritten nor counted as new, yet the
        // writer folder is still removed.
        write(path + QStringLiteral("/a.vcap"), "capture:new");
        QDir().mkpath(m_directory + QStringLiteral("/Reviewed"));
        write(m_directory + QStringLiteral("/Reviewed/Verrow-77-X.json"), "earlier");
    }

    const auto outcome = files(running).prepareCompletedReports();
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QCOMPARE(outcome.value, prepared);
    // exists() follows a link, so isSymLink is checked as well for the row whose writer entry is a
    // link.
    QCOMPARE(QFileInfo(path).isSymLink() || QFileInfo::exists(path), folderRemains);
    // Nothing a link pointed at is touched.
    QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/target.vcap")));
    if (setup == QLatin1String("reviewed exists")) {
        QFile kept(m_directory + QStringLiteral("/Reviewed/Verrow-77-X.json"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier"));
    }
}

// A capture that fails to project keeps its folder, and the projection's error is returned. Later
// writers are still settled, so value is true. A folder named Reviewed is never taken for a
// writer.
void tst_CrashCaptureFiles::unprojectableCaptureStaysWithoutBlockingLaterWriters()
{
    write(writer(QStringLiteral("1-bad")) + QStringLiteral("/a.vcap"), "garbage");
    write(writer(QStringLiteral("2-good")) + QStringLiteral("/a.vcap"), "capture:ok");
    write(writer(QStringLiteral("3-good")) + QStringLiteral("/a.vcap"), "capture:ok");
    writer(QStringLiteral("Reviewed"));

    const auto outcome = files().prepareCompletedReports();
    QCOMPARE(outcome.error, QStringLiteral("not a capture"));
    QVERIFY(outcome.value);
    QVERIFY(QFileInfo::exists(m_directory + QStringLiteral("/1-bad/a.vcap")));
    QVERIFY(!QFileInfo::exists(m_directory + QStringLiteral("/2-good")));
    QVERIFY(!QFileInfo::exists(m_directory + QStringLiteral("/3-good")));
    QVERIFY(QFileInfo::exists(m_directory + QStringLiteral("/Reviewed/Verrow-2-good.json")));
    QVERIFY(QFileInfo::exists(m_directory + QStringLiteral("/Reviewed/Verrow-3-good.json")));

    // The next pass reports the same capture again and still leaves it.
    const auto again = files().prepareCompletedReports();
    QCOMPARE(again.error, QStringLiteral("not a capture"));
    // The second pass makes no new report, so value is false while the same error comes back.
    QVERIFY(!again.value);
    QVERIFY(QFileInfo::exists(m_directory + QStringLiteral("/1-bad/a.vcap")));
}

// Writer 6 runs and writer 5 does not, so there is something to watch. A second call on the same
// instance must not fail, and with nothing running the value is false.
void tst_CrashCaptureFiles::runningWritersAreWatchedOnce()
{
    writer(QStringLiteral("5-a"));
    writer(QStringLiteral("6-b"));
    writer(QStringLiteral("Reviewed"));
    const CrashCaptureFiles capture = files({6});
    const auto outcome = capture.whenRunningWritersExit([] {});
    QVERIFY(outcome.value);
    QVERIFY(outcome.error.isEmpty());
    QVERIFY(capture.whenRunningWritersExit([] {}).error.isEmpty());

    QVERIFY(!files({}).whenRunningWritersExit([] {}).value);
}

// Group write access is refused as well as write access for others.
void tst_CrashCaptureFiles::unsafeFoldersAreRefused_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error");
    const QString captureFolder = QStringLiteral("The crash capture folder is not a private folder of this user");
    const QString reviewedFolder = QStringLiteral("The reviewed reports folder is not a private folder of this user");
    QTest::newRow("capture folder is a file") << QStringLiteral("capture file") << captureFolder;
    QTest::newRow("capture folder is a link") << QStringLiteral("capture link") << captureFolder;
    QTest::newRow("capture folder others may write to") << QStringLiteral("capture 0777") << captureFolder;
    QTest::newRow("capture folder the group may write to") << QStringLiteral("capture 0770") << captureFolder;
    QTest::newRow("Reviewed is a link") << QStringLiteral("reviewed link") << reviewedFolder;
    QTest::newRow("Reviewed others may write to") << QStringLiteral("reviewed 0777") << reviewedFolder;
    QTest::newRow("Reviewed is a file") << QStringLiteral("reviewed file") << reviewedFolder;
}

// Another user could plant writer folders in a folder open to them, and a link leads the reports elsewhere: such a
// folder fails the pass, and nothing is read, written or removed through it.
void tst_CrashCaptureFiles::unsafeFoldersAreRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, error);
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QString capture = m_directory;
    if (setup == QLatin1String("capture file")) {
        write(m_directory, "not a folder");
    } else if (setup == QLatin1String("capture link")) {
        QVERIFY(QFile::link(elsewhere, m_directory));
        // The writer is created behind the link, so that anything done through the link would show
        // up in elsewhere.
        capture = elsewhere;
    }
    if (setup != QLatin1String("capture file")) {
        QVERIFY(QDir().mkpath(capture + QStringLiteral("/9-A")));
        write(capture + QStringLiteral("/9-A/a.vcap"), "capture:x");
    }
    if (setup.startsWith(QLatin1String("capture 07"))) {
        // The last character of the row name chooses 0777 or 0770.
        QVERIFY(::chmod(QFile::encodeName(m_directory).constData(), setup.endsWith(QLatin1String("7")) ? 0777 : 0770) == 0);
    } else if (setup == QLatin1String("reviewed link")) {
        QVERIFY(QFile::link(elsewhere, m_directory + QStringLiteral("/Reviewed")));
    } else if (setup == QLatin1String("reviewed 0777")) {
        QVERIFY(QDir().mkpath(m_directory + QStringLiteral("/Reviewed")));
        QVERIFY(::chmod(QFile::encodeName(m_directory + QStringLiteral("/Reviewed")).constData(), 0777) == 0);
    } else if (setup == QLatin1String("reviewed file")) {
        write(m_directory + QStringLiteral("/Reviewed"), "not a folder");
    }

    // Watching sees writer 9 as running. The prepare pass sees nothing running, so it would settle
    // writer 9 if the folders were accepted.
    const auto watched = files({9}).whenRunningWritersExit([] {});
    const auto prepared = files().prepareCompletedReports();
    QCOMPARE(prepared.error, error);
    QVERIFY(!prepared.value);
    // Only the capture-folder rows expect watching to fail as well; the Reviewed rows check only
    // the prepare pass.
    if (setup.startsWith(QLatin1String("capture"))) {
        QCOMPARE(watched.error, error);
        QVERIFY(!watched.value);
    }
    // The capture waits where it was, and nothing new appeared anywhere.
    if (setup != QLatin1String("capture file")) {
        QVERIFY(QFileInfo::exists(capture + QStringLiteral("/9-A/a.vcap")));
    }
    // The only entry allowed in elsewhere is the 9-A folder that the capture-link setup made there
    // itself.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             setup == QLatin1String("capture link") ? QStringList{QStringLiteral("9-A")} : QStringList());
}

// Seventy timed reports and one new crash give 71 reports. The pass removes 1 to 7, so 63 old
// reports and the new one, 64 in all, remain. A link, a hidden file, a name without a process
// identifier, an upper-case extension and an unrelated file are left even though they are oldest.
void tst_CrashCaptureFiles::onlyTheNewestReviewedReportsAreKept()
{
    const QString reviewed = m_directory + QStringLiteral("/Reviewed");
    QVERIFY(QDir().mkpath(reviewed));
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
    const auto stamp = [](const QString &path, const QDateTime &time) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    };
    // 70 reports a minute apart, from 1 (the oldest) to 70, shared or not alike.
    for (int index = 1; index <= 70; ++index) {
        const QString path = reviewed + QStringLiteral("/Verrow-%1-A.json").arg(index);
        write(path, "{}");
        // Report n is stamped n minutes after base, so a higher number means newer.
        stamp(path, base.addSecs(60 * index));
    }
    // Older than all of them, and none of them ours to remove.
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere.json"));
    write(elsewhere, "theirs");
    QVERIFY(QFile::link(elsewhere, reviewed + QStringLiteral("/Verrow-500-L.json")));
    const QStringList untouched = {QStringLiteral("Verrow-500-L.json"), QStringLiteral("notes.txt"),
                                   QStringLiteral(".Verrow-501-H.json"), QStringLiteral("Verrow-old.json"),
                                   QStringLiteral("Verrow-502-B.JSON")};
    // sliced(1) skips the link, which was made above and must keep pointing at its target.
    for (const QString &name : untouched.sliced(1)) {
        write(reviewed + QLatin1Char('/') + name, "theirs");
        stamp(reviewed + QLatin1Char('/') + name, base);
    }
    // A crash settled in the same pass is the newest of all.
    write(writer(QStringLiteral("600-N")) + QStringLiteral("/a.vcap"), "capture:new");

    const auto outcome = files().prepareCompletedReports();
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    // reports lists only what this pass made, not the reports already in Reviewed.
    QCOMPARE(outcome.reports, QStringList{QStringLiteral("Verrow-600-N.json")});

    QStringList expected = untouched;
    expected << QStringLiteral("Verrow-600-N.json");
    for (int index = 8; index <= 70; ++index) {
        expected << QStringLiteral("Verrow-%1-A.json").arg(index);
    }
    expected.sort();
    QStringList remaining = QDir(reviewed).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    remaining.sort();
    QCOMPARE(remaining, expected);
    QVERIFY(QFileInfo(reviewed + QStringLiteral("/Verrow-500-L.json")).isSymLink());
    QVERIFY(QFileInfo::exists(elsewhere));

    // A settled folder stays as it is.
    QVERIFY(files().prepareCompletedReports().error.isEmpty());
    // A second pass over a folder already pruned removes nothing more.
    QCOMPARE(QDir(reviewed).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             expected.size());
}

// The killed write leaves exactly one entry, checked below, which is aged two minutes and must
// then be removed. The link named like a temporary, an old temporary of a file that is not a
// report and a fresh temporary of a report all stay.
void tst_CrashCaptureFiles::aKilledWriteOfAReportIsRemovedOnceStale()
{
    using namespace std::chrono_literals;
    const QString reviewed = m_directory + QStringLiteral("/Reviewed");
    QVERIFY(QDir().mkpath(reviewed));
    QVERIFY(TestSupport::replaceAndBeKilled(reviewed + QStringLiteral("/Verrow-7-K.json"), 100));
    const QStringList killed = QDir(reviewed).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(killed.size(), 1);
    // Two minutes back makes the leftover count as stale.
    QVERIFY(TestSupport::makeOlder(reviewed + QLatin1Char('/') + killed.first(), 2min));
    // A report being written now, the temporary of a file that is no report, and a link named like a temporary.
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere.json"));
    write(elsewhere, "theirs");
    QVERIFY(QFile::link(elsewhere, reviewed + QStringLiteral("/Verrow-8-L.json.Lnk123")));
    write(reviewed + QStringLiteral("/notes.txt.Ab12Cd"), "theirs");
    QVERIFY(TestSupport::makeOlder(reviewed + QStringLiteral("/notes.txt.Ab12Cd"), 1h));
    QVERIFY(TestSupport::makeOlder(reviewed + QStringLiteral("/Verrow-8-L.json.Lnk123"), 1h));
    // Written just now, this temporary belongs to a write that may still be going on, so it must
    // stay.
    write(reviewed + QStringLiteral("/Verrow-9-W.json.Fresh1"), "{");

    const auto outcome = files().prepareCompletedReports();

    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QStringList remaining =
        QDir(reviewed).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    remaining.sort();
    QCOMPARE(remaining, (QStringList{QStringLiteral("Verrow-8-L.json.Lnk123"), QStringLiteral("Verrow-9-W.json.Fresh1"),
                                     QStringLiteral("notes.txt.Ab12Cd")}));
    QVERIFY(QFileInfo::exists(elsewhere));
}

// folderAge is how many seconds ago the writer folder last changed, and program is the name the
// child gives itself. A process younger than the folder counts as a different process unless it
// bears the main program's name.
void tst_CrashCaptureFiles::aWriterWhoseIdentifierARunningYoungerProcessHoldsHasEnded_data()
{
    QTest::addColumn<int>("folderAge");
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<bool>("running");
    QTest::newRow("another program started after the folder: a reused identifier")
        << 3600 << QByteArray("sleeper") << false;
    QTest::newRow("folder made after the process started: its writer") << 0 << QByteArray("sleeper") << true;
    // As after the wall clock was set forward while the main program ran.
    QTest::newRow("the main program started after the folder: still its writer")
        << 3600 << QByteArray("verrow") << true;
}

// A crash left with no crash reporter running, and its identifier later given to another process: that process
// started after the writer last changed its folder, so the writer has ended and its capture is settled.
void tst_CrashCaptureFiles::aWriterWhoseIdentifierARunningYoungerProcessHoldsHasEnded()
{
    QFETCH(int, folderAge);
    QFETCH(QByteArray, program);
    QFETCH(bool, running);
    // The child writes one byte only after renaming itself, so reading it here guarantees the name
    // is set before the monitor looks.
    int named[2] = {-1, -1};
    QVERIFY(::pipe(named) == 0);
    const pid_t child = ::fork();
    // The child never returns and waits in pause until the guard below kills it.
    if (child == 0) {
        ::prctl(PR_SET_NAME, program.constData());
        [[maybe_unused]] const auto told = ::write(named[1], "n", 1);
        for (;;) {
            ::pause();
        }
    }
    char byte = 0;
    QCOMPARE(::read(named[0], &byte, 1), ssize_t(1));
    ::close(named[0]);
    ::close(named[1]);
    // The guard kills and reaps the child on every way out, including a failed check that returns
    // early.
    const auto stop = qScopeGuard([child] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    // The writer folder carries the child's real identifier, so the system kernel finds a live
    // process for it.
    const QString name = QStringLiteral("%1-A").arg(child);
    write(writer(name) + QStringLiteral("/a.vcap"), "capture:x");
    const QString folder = m_directory + QLatin1Char('/') + name;
    const QDateTime changed = QDateTime::currentDateTimeUtc().addSecs(-folderAge);
    // Both access and modification times are set, and flag 0 makes utimensat follow the path to
    // the folder itself.
    const struct timespec times[2] = {{changed.toSecsSinceEpoch(), 0}, {changed.toSecsSinceEpoch(), 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0) == 0);

    TestSupport::VirtualScheduler scheduler;
    CrashCaptureFiles capture(
        m_directory, std::make_shared<CrashWriterMonitor>(std::make_unique<SystemCrashWriterKernel>(scheduler)),
        fakeProjection());
    // The child counts as a running writer only in rows where running is true. The prepare pass
    // settles the capture and removes the folder exactly when it does not.
    QCOMPARE(capture.whenRunningWritersExit([] {}).value, running);
    const auto outcome = capture.prepareCompletedReports();
    QVERIFY(outcome.error.isEmpty());
    QCOMPARE(outcome.value, !running);
    QCOMPARE(QFileInfo::exists(folder), running);
}

QTEST_GUILESS_MAIN(tst_CrashCaptureFiles)
#include "tst_CrashCaptureFiles.moc"
