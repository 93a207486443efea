/*
 * Starts the program whose path the CRASHING_CHILD macro gives, with a writer folder and a mode,
 * waits until it prints "armed" and then lets it crash or sends it a signal. The files it leaves
 * are checked through the CaptureFiles helpers. One test requires a single 0600 capture whose
 * projected JSON has the expected keys, signal, images and frames. Another shows the handler
 * writing into the folder it opened even after that folder's path has been taken over by a link.
 * The last shows that a crash whose capture cannot fit under a file size limit leaves no capture
 * behind.
 */
#include "CaptureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

// A real program arms capture and crashes; what it leaves behind is checked as the crash reporter will read it.
class tst_CrashCaptureEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crashLeavesOneCaptureThatProjects_data();
    void crashLeavesOneCaptureThatProjects();
    void aWriterFolderSwappedForALinkLeadsNoCaptureElsewhere();
    void aCrashTheDiskCannotHoldLeavesNothing_data();
    void aCrashTheDiskCannotHoldLeavesNothing();
};

// Each row gives the mode passed to the child, the signal it must die of, that signal's name as
// the capture records it, and function names of which one frame in the child's own image must
// carry one. In "wait" mode the child idles until this test signals it.
void tst_CrashCaptureEndToEnd::crashLeavesOneCaptureThatProjects_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("signalName");
    // A frame in the child's own image must carry one of these names.
    QTest::addColumn<QStringList>("ownFunctions");

    QTest::newRow("a store through a null pointer")
        << QStringLiteral("null-store") << SIGSEGV << QStringLiteral("SIGSEGV")
        << QStringList{QStringLiteral("crashingChildStoreThroughNull")};
    // For abort either name counts, as the frame may be attributed to crashingChildAbort or to
    // main.
    QTest::newRow("abort()") << QStringLiteral("abort") << SIGABRT << QStringLiteral("SIGABRT")
                             << QStringList{QStringLiteral("crashingChildAbort"), QStringLiteral("main")};
    QTest::newRow("a stack overflow") << QStringLiteral("stack-overflow") << SIGSEGV << QStringLiteral("SIGSEGV")
                                      << QStringList{QStringLiteral("crashingChildRecurse")};
    QTest::newRow("kill -SEGV from outside")
        << QStringLiteral("wait") << SIGSEGV << QStringLiteral("SIGSEGV")
        << QStringList{QStringLiteral("crashingChildWait"), QStringLiteral("main")};
}

void tst_CrashCaptureEndToEnd::crashLeavesOneCaptureThatProjects()
{
    QFETCH(QString, mode);
    QFETCH(int, signalNumber);
    QFETCH(QString, signalName);
    QFETCH(QStringList, ownFunctions);

    QTemporaryDir writerFolder;
    QVERIFY(writerFolder.isValid());
    QProcess child;
    // The child gets the writer folder and the mode as its two arguments.
    child.start(QStringLiteral(CRASHING_CHILD), {writerFolder.path(), mode});
    // If no line comes within ten seconds, the child's standard error becomes the failure message.
    QVERIFY2(child.waitForReadyRead(10000), child.readAllStandardError().constData());
    // The child prints "armed" once capture is enabled, so a signal sent after this line is one it
    // captures.
    QCOMPARE(child.readLine().trimmed(), QByteArrayLiteral("armed"));
    if (mode == QStringLiteral("wait")) {
        // In "wait" mode the crash comes from outside: SIGSEGV sent with kill to the child's
        // process identifier.
        QCOMPARE(::kill(pid_t(child.processId()), SIGSEGV), 0);
    }
    QVERIFY(child.waitForFinished(30000));

    // It died of the signal itself, not of an exit code.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // For a CrashExit, QProcess gives the number of the signal that ended the child as its exit
    // code.
    QCOMPARE(child.exitCode(), signalNumber);

    // Exactly one finished capture and nothing half-written beside it, readable by its owner alone.
    const QFileInfoList entries = CaptureFiles::entriesOf(writerFolder.path());
    QCOMPARE(entries.size(), 1);
    const QFileInfo capture = entries.first();
    QCOMPARE(capture.suffix(), QStringLiteral("crashcapture"));
    QCOMPARE(CaptureFiles::permissionsOf(capture.filePath()), mode_t(0600));

    QByteArray json;
    // projected also puts the raw JSON text into json, which serves as the failure message if no
    // own frame turns up.
    const std::optional<QJsonObject> projected = CaptureFiles::projected(capture.filePath(), &json);
    QVERIFY(projected);
    const QJsonObject &root = *projected;
    // keys() returns the keys sorted, so this alphabetical list must match exactly, with no extra
    // or missing key.
    QCOMPARE(root.keys(),
             QStringList({QStringLiteral("bundleInfo"), QStringLiteral("captureTime"), QStringLiteral("cpuType"),
                          QStringLiteral("exception"), QStringLiteral("faultingThread"), QStringLiteral("osVersion"),
                          QStringLiteral("threads"), QStringLiteral("usedImages")}));
    QCOMPARE(root.value(QStringLiteral("cpuType")).toString(), QStringLiteral("X86-64"));
    QCOMPARE(root.value(QStringLiteral("bundleInfo")).toObject().value(QStringLiteral("CFBundleIdentifier")),
             QJsonValue(QStringLiteral("com.harbrook.verrow")));
    QCOMPARE(root.value(QStringLiteral("exception")).toObject().value(QStringLiteral("signal")).toString(), signalName);
    // The faulting thread is index 0, and the first entry of threads must be marked as triggered.
    QCOMPARE(root.value(QStringLiteral("faultingThread")).toInt(), 0);

    const QJsonArray images = root.value(QStringLiteral("usedImages")).toArray();
    QVERIFY(images.size() >= 2);
    // The last used image is the one named "Unmapped address"; its uuid is compared with those of
    // the child's own image below.
    const QJsonObject unmapped = images.last().toObject();
    QCOMPARE(unmapped.value(QStringLiteral("name")).toString(), QStringLiteral("Unmapped address"));
    QCOMPARE(unmapped.value(QStringLiteral("uuid")).toString(), QStringLiteral("00000000-0000-0000-0000-000000000000"));

    // A frame lies in the crashing program itself, named from its symbol table.
    const QString ownImage = QFileInfo(QStringLiteral(CRASHING_CHILD)).fileName();
    const QJsonObject thread = root.value(QStringLiteral("threads")).toArray().first().toObject();
    QVERIFY(thread.value(QStringLiteral("triggered")).toBool());
    QVERIFY(!thread.value(QStringLiteral("registers")).toArray().isEmpty());
    bool found = false;
    for (const QJsonValue &value : thread.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject frame = value.toObject();
        // imageIndex is an index into usedImages; a frame counts only if its image is the child's
        // own file and its symbol is one of the row's names.
        const QJsonObject image = images.at(frame.value(QStringLiteral("imageIndex")).toInt()).toObject();
        if (image.value(QStringLiteral("name")).toString() == ownImage &&
            ownFunctions.contains(frame.value(QStringLiteral("symbol")).toString())) {
            QVERIFY(frame.contains(QStringLiteral("symbolLocation")));
            QVERIFY(image.value(QStringLiteral("uuid")).toString() !=
                    unmapped.value(QStringLiteral("uuid")).toString());
            found = true;
        }
    }
    QVERIFY2(found, json.constData());
}

// The handler writes into the folder it opened when capture was enabled, wherever that folder now is.
void tst_CrashCaptureEndToEnd::aWriterFolderSwappedForALinkLeadsNoCaptureElsewhere()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString writer = root.filePath(QStringLiteral("writer"));
    const QString moved = root.filePath(QStringLiteral("moved"));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(writer) && QDir().mkpath(elsewhere));
    QProcess child;
    child.start(QStringLiteral(CRASHING_CHILD), {writer, QStringLiteral("wait")});
    QVERIFY2(child.waitForReadyRead(10000), child.readAllStandardError().constData());
    QCOMPARE(child.readLine().trimmed(), QByteArrayLiteral("armed"));

    // The rename moves the directory the child already has open, then a link at the old path
    // points to elsewhere. The capture must land in "moved" and never follow the link.
    QVERIFY(QDir().rename(writer, moved));
    QVERIFY(QFile::link(elsewhere, writer));
    QCOMPARE(::kill(pid_t(child.processId()), SIGSEGV), 0);
    QVERIFY(child.waitForFinished(30000));
    // Without a row table, the exit code alone shows that the child died of the SIGSEGV sent to
    // it.
    QCOMPARE(child.exitCode(), SIGSEGV);

    QCOMPARE(CaptureFiles::entriesOf(moved).size(), 1);
    QVERIFY(CaptureFiles::entriesOf(elsewhere).isEmpty());
}

// Two ways of crashing, each with the signal it must end with even when its capture cannot be
// written.
void tst_CrashCaptureEndToEnd::aCrashTheDiskCannotHoldLeavesNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signalNumber");

    QTest::newRow("a store through a null pointer") << QStringLiteral("null-store") << SIGSEGV;
    QTest::newRow("abort()") << QStringLiteral("abort") << SIGABRT;
}

void tst_CrashCaptureEndToEnd::aCrashTheDiskCannotHoldLeavesNothing()
{
    QFETCH(QString, mode);
    QFETCH(int, signalNumber);
    QTemporaryDir writerFolder;
    QVERIFY(writerFolder.isValid());
    QProcess child;
    // Sixteen bytes fit on its disk; a write past them fails with EFBIG instead of ending it.
    child.setChildProcessModifier([] {
        // The modifier runs in the child between fork and exec, so the ignored signal and the
        // limit reach only the crashing program and not this test.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 16 bytes, so the program cannot raise its own limit again.
        const rlimit full{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &full);
    });

    child.start(QStringLiteral(CRASHING_CHILD), {writerFolder.path(), mode});
    QVERIFY2(child.waitForReadyRead(10000), child.readAllStandardError().constData());
    QCOMPARE(child.readLine().trimmed(), QByteArrayLiteral("armed"));
    QVERIFY(child.waitForFinished(30000));

    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), signalNumber);
    // Even though the capture failed to fit, the child still dies of its signal, and
    // CaptureFiles::entriesOf must then find nothing in the writer folder.
    QCOMPARE(CaptureFiles::entriesOf(writerFolder.path()), QFileInfoList());
}

QTEST_GUILESS_MAIN(tst_CrashCaptureEndToEnd)
#include "tst_CrashCaptureEndToEnd.moc"
