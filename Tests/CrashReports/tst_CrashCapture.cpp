/*
 * Tests that CrashCapture arms crash recording for this process: start makes a new private writer
 * folder under the capture directory, gives that folder's path to a recorder API, and runs the
 * reporter-start callback only once all of that has worked. A stubbed recorder API lets each test
 * choose the recorder's answer, and LogCapture collects the one line logged for each failure. One
 * test swaps in the system recorder API and a CrashReporterHelperLauncher to run the real path.
 * The launcher tests put a shell script where the helper is looked up, under libexec beside bin,
 * and wait for the marker file the script writes.
 */
#include "QuilletKit/CrashReports/CrashCapture.h"
#include "QuilletKit/CrashReports/CrashReporterHelperLauncher.h"
#include "QuilletKit/CrashReports/StubbedCrashRecorderAPI.h"
#include "QuilletKit/CrashReports/SystemCrashRecorderAPI.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "CaptureFiles.h"
#include "Support/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;

using CaptureFiles::permissionsOf;

class tst_CrashCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writerFolderIsNewPrivateAndNamedForTheProcess();
    void writerFolderNameHasTheProcessAndAnUpperCaseUuid();
    void failureLeavesCaptureOffAndTheReporterUnstarted_data();
    void failureLeavesCaptureOffAndTheReporterUnstarted();
    void ourLibraryArmsThisProcessAndTheMissingReporterIsLoggedOnce();
    void launcherStartsTheReporterBesideTheProgram_data();
    void launcherStartsTheReporterBesideTheProgram();
};

// Under umask 0, a start with a stub that enables must still make every folder from share down to
// the writer folder 0700. It must create exactly one writer folder, named for this process, hand
// only that folder to the recorder and start the reporter once. A second start must then add
// nothing.
void tst_CrashCapture::writerFolderIsNewPrivateAndNamedForTheProcess()
{
    QTemporaryDir dataHome;
    QVERIFY(dataHome.isValid());
    const QString captureDirectory =
        ProductIdentity::crashCaptureDirectoryPath(dataHome.filePath(QStringLiteral("share")));
    // The capture directory is the product identifier's folder with CrashCapture beneath it, under
    // the given data home.
    QCOMPARE(captureDirectory, dataHome.filePath(QStringLiteral("share/com.harbrook.verrow/CrashCapture")));
    auto recorderAPI = std::make_shared<StubbedCrashRecorderAPI>(StubbedCrashRecorderAPI::Answer::enables);
    int reporterStarts = 0;
    CrashCapture capture(captureDirectory, recorderAPI, [&reporterStarts] { ++reporterStarts; });

    // A permissive umask must not leak into the folders.
    const mode_t previousUmask = ::umask(0);
    // The umask is put back straight after, so only folders made inside start see mask 0; the 0700
    // checks below then show that start sets the modes itself.
    capture.start();
    ::umask(previousUmask);

    QVERIFY(capture.isOn());
    QCOMPARE(reporterStarts, 1);
    const QStringList writers = QDir(captureDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(writers.size(), 1);
    // The single entry in the capture directory is the folder that writerFolder() reports.
    QCOMPARE(QDir(captureDirectory).filePath(writers.first()), capture.writerFolder());
    QCOMPARE(recorderAPI->track_basePaths(), QStringList{capture.writerFolder()});
    // The decimal process identifier, a hyphen, then upper-case hex groups of 8, 4, 4, 4 and 12
    // digits, anchored at both ends so that nothing may follow.
    const QRegularExpression name(QStringLiteral("^%1-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                                      .arg(QCoreApplication::applicationPid()));
    QVERIFY2(name.match(writers.first()).hasMatch(), qPrintable(writers.first()));
    // Every level, not only the last one, is checked, because start may have had to create each
    // missing parent.
    for (const QString &folder :
         {capture.writerFolder(), captureDirectory, dataHome.filePath(QStringLiteral("share/com.harbrook.verrow")),
          dataHome.filePath(QStringLiteral("share"))}) {
        QCOMPARE(permissionsOf(folder), mode_t(0700));
    }

    // Once on, a second start changes nothing.
    capture.start();
    QCOMPARE(reporterStarts, 1);
    QCOMPARE(recorderAPI->track_basePaths().size(), 1);
    QCOMPARE(QDir(captureDirectory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

// 4242 and a lower-case UUID give "4242" (4 characters), a hyphen (1) and the 36-character UUID in
// upper case, 41 characters in all.
void tst_CrashCapture::writerFolderNameHasTheProcessAndAnUpperCaseUuid()
{
    const QString name = CrashCapture::writerFolderName(4242, QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
    QCOMPARE(name, QStringLiteral("4242-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    QCOMPARE(name.size(), 41);
}

// Each row sets the recorder's answer and an obstacle in the folder path. A %1 in the expected
// line is filled by the test with the path that failed. writerFolderStays holds only where the
// folders were made before the recorder failed.
void tst_CrashCapture::failureLeavesCaptureOffAndTheReporterUnstarted_data()
{
    QTest::addColumn<StubbedCrashRecorderAPI::Answer>("answer");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("expectedLine");
    QTest::addColumn<bool>("writerFolderStays");

    // The recorder is asked only after the writer folder exists, so in both recorder rows the
    // folder stays.
    QTest::newRow("no recorder") << StubbedCrashRecorderAPI::Answer::notCreated << QString()
                                 << QStringLiteral("CrashCapture: Crash recorder could not be initialized") << true;
    QTest::newRow("enabling fails") << StubbedCrashRecorderAPI::Answer::enablingFails << QString()
                                    << QStringLiteral("CrashCapture: Crash capture could not be enabled: no handlers")
                                    << true;
    // "file" puts a regular file where the product folder must go, so creating a folder beneath it
    // fails with ENOTDIR, reported as "Not a directory".
    QTest::newRow("the folder cannot be made")
        << StubbedCrashRecorderAPI::Answer::enables << QStringLiteral("file")
        << QStringLiteral("CrashCapture: Crash capture could not be enabled: The folder %1 could not be created: "
                          "Not a directory")
        << false;
    const QString notPrivate =
        QStringLiteral("CrashCapture: Crash capture could not be enabled: The folder %1 is not a private folder of "
                       "this user");
    // Both rows give the same message: a link in place of the capture folder and a folder others
    // may write to are each refused as not private.
    QTest::newRow("the capture folder is a link") << StubbedCrashRecorderAPI::Answer::enables << QStringLiteral("link")
                                                  << notPrivate << false;
    QTest::newRow("others may write to the capture folder")
        << StubbedCrashRecorderAPI::Answer::enables << QStringLiteral("0777") << notPrivate << false;
}

// Whatever fails, capture must stay off, the reporter must not start and exactly the expected line
// must be logged. Nothing may appear behind a link, and a later start must try again.
void tst_CrashCapture::failureLeavesCaptureOffAndTheReporterUnstarted()
{
    QFETCH(StubbedCrashRecorderAPI::Answer, answer);
    QFETCH(QString, obstacle);
    QFETCH(QString, expectedLine);
    QFETCH(bool, writerFolderStays);

    QTemporaryDir dataHome;
    QVERIFY(dataHome.isValid());
    const QString captureDirectory = dataHome.filePath(QStringLiteral("com.harbrook.verrow/CrashCapture"));
    const QString elsewhere = dataHome.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // An empty obstacle leaves the path free, so only the recorder's answer can fail.
    if (obstacle == QLatin1String("file")) {
        // A file where a folder has to go.
        QFile blocker(dataHome.filePath(QStringLiteral("com.harbrook.verrow")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // The blocking file's own path fills %1, since creation failed there.
        expectedLine = expectedLine.arg(blocker.fileName());
    } else if (!obstacle.isEmpty()) {
        QVERIFY(QDir().mkpath(dataHome.filePath(QStringLiteral("com.harbrook.verrow"))));
        if (obstacle == QLatin1String("link")) {
            // The product folder is real and the capture directory itself is a link to elsewhere.
            QVERIFY(QFile::link(elsewhere, captureDirectory));
        } else {
            QVERIFY(QDir().mkpath(captureDirectory));
            // chmod follows mkpath because mkpath's mode is cut by the umask; 0777 gives others
            // write access.
            QVERIFY(::chmod(QFile::encodeName(captureDirectory).constData(), 0777) == 0);
        }
        expectedLine = expectedLine.arg(captureDirectory);
    }
    // "no handlers" is the error the stub gives when enabling fails, and it ends the
    // enabling-fails row's expected line.
    auto recorderAPI = std::make_shared<StubbedCrashRecorderAPI>(answer, QStringLiteral("no handlers"));
    int reporterStarts = 0;
    CrashCapture capture(captureDirectory, recorderAPI, [&reporterStarts] { ++reporterStarts; });
    TestSupport::LogCapture log;

    capture.start();

    QVERIFY(!capture.isOn());
    QCOMPARE(reporterStarts, 0);
    QCOMPARE(log.lines(), QStringList{expectedLine});
    // writerFolder() names a path even after a failure; isDir tells whether start got as far as
    // creating it.
    QCOMPARE(QFileInfo(capture.writerFolder()).isDir(), writerFolderStays);
    // Nothing was made through a link.
    QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A later call tries again, with a new writer folder.
    const QString firstFolder = capture.writerFolder();
    // A second attempt logs one more line, two in all, and uses a writer folder different from the
    // first.
    capture.start();
    QVERIFY(capture.writerFolder() != firstFolder);
    QCOMPARE(log.lines().size(), 2);
}

// With the system recorder API and a bin folder that has no helper beside it, capture still turns
// on. The launcher logs that the helper is missing, and the second start does not run the callback
// again, so exactly one line is logged.
void tst_CrashCapture::ourLibraryArmsThisProcessAndTheMissingReporterIsLoggedOnce()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
    // The launcher is given the bin folder and looks for the helper relative to it, as helperPath
    // shows in the next test.
    CrashReporterHelperLauncher launcher(root.filePath(QStringLiteral("bin")));
    CrashCapture capture(root.filePath(QStringLiteral("CrashCapture")), std::make_shared<SystemCrashRecorderAPI>(),
                         [&launcher] { launcher.start(); });
    TestSupport::LogCapture log;

    capture.start();
    capture.start();

    QVERIFY(capture.isOn());
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("CrashReporterHelperLauncher: Embedded crash reporter helper is missing")});
}

// Rows give the helper's bytes, its permissions, the lines the launcher must log and whether the
// helper must run.
void tst_CrashCapture::launcherStartsTheReporterBesideTheProgram_data()
{
    QTest::addColumn<QByteArray>("helper");
    QTest::addColumn<QFile::Permissions>("permissions");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<bool>("expectStarted");

    // Writes its command line next to itself, so the test sees that it ran and with what.
    const QByteArray script = QByteArrayLiteral("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started\"\n");
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QTest::newRow("present") << script << executable << QStringList() << true;
    // Without the execute bit the helper cannot start: the launcher logs that and no marker
    // appears.
    QTest::newRow("present but cannot run")
        << script << (QFile::ReadOwner | QFile::WriteOwner)
        << QStringList{QStringLiteral("CrashReporterHelperLauncher: Embedded crash reporter helper could not start")}
        << false;
}

void tst_CrashCapture::launcherStartsTheReporterBesideTheProgram()
{
    QFETCH(QByteArray, helper);
    QFETCH(QFile::Permissions, permissions);
    QFETCH(QStringList, expectedLines);
    QFETCH(bool, expectStarted);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("libexec/verrow")));
    // helperPath maps <root>/bin to the helper's path under <root>/libexec, as the comparison
    // spells out.
    const QString helperPath = CrashReporterHelperLauncher::helperPath(root.filePath(QStringLiteral("bin")));
    QCOMPARE(helperPath, root.filePath(QStringLiteral("libexec/verrow/verrow-crash-reporter")));
    QFile file(helperPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(helper);
    file.close();
    QVERIFY(file.setPermissions(permissions));
    TestSupport::LogCapture log;

    // start returns without waiting for the helper, which is why the marker is polled below.
    CrashReporterHelperLauncher(root.filePath(QStringLiteral("bin"))).start();

    QCOMPARE(log.lines(), expectedLines);
    const QString marker = root.filePath(QStringLiteral("libexec/verrow/started"));
    if (expectStarted) {
        // The shell redirect creates the marker before echo writes to it, so the test waits, for
        // up to ten seconds, until the file holds bytes rather than merely exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll().trimmed(), QByteArrayLiteral("0"));
    } else {
        QVERIFY(!QFileInfo::exists(marker));
    }
}

QTEST_GUILESS_MAIN(tst_CrashCapture)
#include "tst_CrashCapture.moc"
