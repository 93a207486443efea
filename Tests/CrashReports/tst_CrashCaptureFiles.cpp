#include "QuilletKit/CrashReports/CrashCaptureFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace QuilletKit;

namespace {

const QString extension = QStringLiteral("vcap");

// Projects "capture:<text>" to {"capture":"<text>"} and refuses anything else.
CrashCaptureFiles::Projection fakeProjection()
{
    return {extension, [](const QByteArray &capture, QString *error) -> std::optional<QByteArray> {
                if (!capture.startsWith("capture:")) {
                    *error = QStringLiteral("not a capture");
                    return std::nullopt;
                }
                return QByteArray("{\"capture\":\"") + capture.mid(8) + "\"}";
            }};
}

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
    void unlistableFolderIsReported();

private:
    CrashCaptureFiles files(std::set<pid_t> running = {});
    QString writer(const QString &name);
    void write(const QString &path, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_directory;
};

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

QString tst_CrashCaptureFiles::writer(const QString &name)
{
    const QString path = m_directory + QLatin1Char('/') + name;
    QDir().mkpath(path);
    return path;
}

void tst_CrashCaptureFiles::write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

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

void tst_CrashCaptureFiles::missingFolderIsNoWriters()
{
    const CrashCaptureFiles capture = files();
    const auto watched = capture.whenRunningWritersExit([] {});
    const auto prepared = capture.prepareCompletedReports();
    QVERIFY(!watched.value && watched.error.isEmpty());
    QVERIFY(!prepared.value && prepared.error.isEmpty());
    QVERIFY(!QFileInfo::exists(m_directory));
}

void tst_CrashCaptureFiles::endedWriterBecomesOnePrivateReport()
{
    const QString folder = writer(QStringLiteral("4242-ABC"));
    QDir().mkpath(folder + QStringLiteral("/deep/er"));
    const QString capture = folder + QStringLiteral("/deep/er/crash.vcap");
    write(capture, "capture:segv");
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
    const QString name = QStringLiteral("77-X");
    const QString path = m_directory + QLatin1Char('/') + name;
    const QString elsewhere = m_root->filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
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
        write(path + QStringLiteral("/a.vcap"), "capture:" + QByteArray(CrashCaptureFiles::maximumCaptureSize, 'x'));
    } else if (setup == QLatin1String("extension")) {
        write(path + QStringLiteral("/a.VCAP"), "capture:x");
    } else if (setup == QLatin1String("linked capture")) {
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/target.vcap"), path + QStringLiteral("/a.vcap")));
    } else if (setup == QLatin1String("hidden")) {
        write(path + QStringLiteral("/.a.vcap"), "capture:x");
    } else if (setup == QLatin1String("reviewed exists")) {
        write(path + QStringLiteral("/a.vcap"), "capture:new");
        QDir().mkpath(m_directory + QStringLiteral("/Reviewed"));
        write(m_directory + QStringLiteral("/Reviewed/Verrow-77-X.json"), "earlier");
    }

    const auto outcome = files(running).prepareCompletedReports();
    QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
    QCOMPARE(outcome.value, prepared);
    QCOMPARE(QFileInfo(path).isSymLink() || QFileInfo::exists(path), folderRemains);
    // Nothing a link pointed at is touched.
    QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/target.vcap")));
    if (setup == QLatin1String("reviewed exists")) {
        QFile kept(m_directory + QStringLiteral("/Reviewed/Verrow-77-X.json"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier"));
    }
}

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
    QVERIFY(!again.value);
    QVERIFY(QFileInfo::exists(m_directory + QStringLiteral("/1-bad/a.vcap")));
}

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

void tst_CrashCaptureFiles::unlistableFolderIsReported()
{
    write(m_directory, "not a folder");
    const auto watched = files({6}).whenRunningWritersExit([] {});
    const auto prepared = files().prepareCompletedReports();
    QVERIFY(!watched.value);
    QVERIFY(watched.error.startsWith(QStringLiteral("The crash capture folder could not be listed")));
    QVERIFY(!prepared.value);
    QCOMPARE(prepared.error, watched.error);
}

QTEST_GUILESS_MAIN(tst_CrashCaptureFiles)
#include "tst_CrashCaptureFiles.moc"
