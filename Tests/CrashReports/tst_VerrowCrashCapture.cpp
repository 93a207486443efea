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

using CaptureFiles::catchesSignal;
using CaptureFiles::permissionsOf;

// The program itself, started as a person starts it, with its folders in a temporary home: it arms capture at
// launch, and a SIGSEGV from outside leaves one capture that the crash reporter can project. It runs as a copy with
// no crash reporter beside it, so that nothing settles the writer folder before the test reads it.
class tst_VerrowCrashCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedVerrowLeavesOneCapture();
};

void tst_VerrowCrashCapture::killedVerrowLeavesOneCapture()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The desktop host's control socket goes there: never beside a verrow the user runs.
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("runtime")));
    QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("bin")));
    const QString program = home.filePath(QStringLiteral("bin/verrow"));
    QVERIFY(QFile::copy(QStringLiteral(VERROW_PROGRAM), program));
    QProcess verrow;
    verrow.setProcessEnvironment(environment);
    verrow.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    verrow.start(program, QStringList());
    QVERIFY(verrow.waitForStarted(10000));

    const QString captureDirectory = home.filePath(QStringLiteral("data/com.harbrook.verrow/CrashCapture"));
    const auto writers = [&captureDirectory] { return CaptureFiles::entriesOf(captureDirectory); };
    QTRY_COMPARE_WITH_TIMEOUT(writers().size(), 1, 30000);
    const QFileInfo writer = writers().first();
    QCOMPARE(writer.fileName().section(QLatin1Char('-'), 0, 0).toLongLong(), verrow.processId());
    QCOMPARE(writer.fileName().size(), QString::number(verrow.processId()).size() + 37);
    QCOMPARE(permissionsOf(writer.filePath()), mode_t(0700));
    QCOMPARE(permissionsOf(captureDirectory), mode_t(0700));

    // Capture is armed once the handlers are in place; SIGSYS gets the last of them, and no sanitizer catches it.
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(verrow.processId(), SIGSYS), 30000);
    QCOMPARE(::kill(pid_t(verrow.processId()), SIGSEGV), 0);
    QVERIFY(verrow.waitForFinished(30000));
    QCOMPARE(verrow.exitStatus(), QProcess::CrashExit);
    QCOMPARE(verrow.exitCode(), SIGSEGV);

    const QFileInfoList captures = CaptureFiles::entriesOf(writer.filePath());
    QCOMPARE(captures.size(), 1);
    QCOMPARE(captures.first().suffix(), QStringLiteral("crashcapture"));
    QCOMPARE(permissionsOf(captures.first().filePath()), mode_t(0600));

    QByteArray json;
    const std::optional<QJsonObject> projected = CaptureFiles::projected(captures.first().filePath(), &json);
    QVERIFY(projected);
    const QJsonObject &root = *projected;
    QCOMPARE(root[QStringLiteral("exception")][QStringLiteral("signal")].toString(), QStringLiteral("SIGSEGV"));
    QCOMPARE(root[QStringLiteral("exception")][QStringLiteral("code")].toString(), QStringLiteral("SI_USER"));
    QStringList imageNames;
    for (const QJsonValue &image : root[QStringLiteral("usedImages")].toArray()) {
        imageNames << image[QStringLiteral("name")].toString();
    }
    QCOMPARE(imageNames.last(), QStringLiteral("Unmapped address"));
    QVERIFY2(!root[QStringLiteral("threads")][0][QStringLiteral("frames")].toArray().isEmpty(), json.constData());
}

QTEST_GUILESS_MAIN(tst_VerrowCrashCapture)
#include "tst_VerrowCrashCapture.moc"
