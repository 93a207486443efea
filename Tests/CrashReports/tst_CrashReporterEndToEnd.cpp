#include "CaptureFiles.h"

#include "QuilletKit/CrashReports/SystemCrashWriterKernel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using CaptureFiles::catchesSignal;
using CaptureFiles::entriesOf;
using CaptureFiles::permissionsOf;

namespace {

const QString windowTitle = QStringLiteral("^Share Crash Report$");

// Records each run's process identifier, arguments and a copy of its attachment, numbered from 0, and exits as a mail
// program would. While a file "answer-late" lies beside it, it first runs for a while, well past the second or two
// an xdg-email that answers at once takes, and marks that while as over. Then it answers as the file says, once the
// test lets it: with that exit status, or as this machine's own xdg-email ("real"); or it never answers ("never"),
// going on running as one that started the mail program in the foreground does until the user closes it.
const QByteArray stubXdgEmail = R"sh(#!/bin/sh
folder="$(dirname "$0")"
run=$(ls "$folder" | grep -c '^arguments-')
previous=
for argument in "$@"; do
    if [ "$previous" = "--attach" ]; then cp "$argument" "$folder/attachment-$run"; fi
    previous="$argument"
done
echo $$ > "$folder/pid-$run"
for argument in "$@"; do printf '%s\0' "$argument"; done > "$folder/arguments-$run"
if [ -e "$folder/answer-late" ]; then
    answer=$(cat "$folder/answer-late")
    sleep 5
    touch "$folder/late-$run"
    if [ "$answer" = never ]; then exec sleep infinity; fi
    while [ ! -e "$folder/answer-$run" ]; do sleep 0.1; done
    if [ "$answer" = real ]; then PATH="${PATH#"$folder:"}"; exec xdg-email "$@"; fi
    exit "$answer"
fi
)sh";

// Whether the process holds a flock, as the kernel lists it: "1: FLOCK  ADVISORY  WRITE <pid> …".
bool holdsLock(pid_t pid)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields.at(1) == "FLOCK" && fields.at(4) == QByteArray::number(pid)) {
            return true;
        }
    }
    return false;
}

// The parent of the process, as the kernel lists it; 0 when it is gone.
pid_t parentOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("PPid:")) {
            return pid_t(line.mid(5).trimmed().toInt());
        }
    }
    return 0;
}

// Whether the process has ended: gone, or waiting to be reaped.
bool hasEnded(pid_t pid)
{
    return ::kill(pid, 0) != 0 || QuilletKit::SystemCrashWriterKernel::isZombie(pid);
}

bool anyStringHasSlash(const QJsonValue &value)
{
    if (value.isString()) {
        return value.toString().contains(QLatin1Char('/'));
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [](const QJsonValue &item) { return anyStringHasSlash(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto item = object.begin(); item != object.end(); ++item) {
            if (item.key().contains(QLatin1Char('/')) || anyStringHasSlash(item.value())) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// The crash road as a person meets it: verrow runs on a virtual display with its folders in a temporary home and a
// stand-in xdg-email first on the PATH; it starts the real crash reporter from beside itself, and the review
// window is found and pressed through the X server. The test adopts the reporter (a child subreaper) so it can see
// how the reporter ends.
class tst_CrashReporterEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void crashesAreReviewedAndSharedOneAtATime();
    void anEndWithoutACrashLeavesNoReport_data();
    void anEndWithoutACrashLeavesNoReport();
    void anUnreadableCaptureBesideACrashHidesNothing();
    void onlyTheMailToolsLateAnswerDecides_data();
    void onlyTheMailToolsLateAnswerDecides();
    void aMailToolThatNeverAnswersHoldsNeitherTheWindowNorTheReporter();

private:
    struct LateShare
    {
        pid_t reporter = 0;
        QString window;
        pid_t mailTool = 0;
    };

    // Crashes verrow and presses "Email Support…" in its window, with a stand-in xdg-email that answers `answer`
    // only after a while; returns once that while is over, having checked that nothing was recorded until then
    // and that the window still waits. The stand-in answers once letAnswer(0) is called.
    void shareLate(const QString &answer, LateShare &share);
    void letAnswer(int run);
    // Presses Return in `window` until the stand-in mail program has run for the `run`th time.
    void shareFrom(const QString &window, int run);
    // Presses `key` in `window` until `done`; whether that came within half a minute.
    bool pressUntil(const QString &window, const QString &key, const std::function<bool()> &done);
    // The stand-in mail program of the `run`th run; 0 before it ran.
    pid_t mailTool(int run) const;
    QFileInfoList sharingHistory() const
    {
        return entriesOf(m_home->filePath(QStringLiteral("data/com.harbrook.verrow/CrashSharing")));
    }
    void startVerrow(QProcess &verrow);
    // The one reporter this test adopted; 0 when none runs.
    pid_t runningReporter() const;
    // Waits for `reporter` to end and answers its exit status, or -1.
    int waitForExit(pid_t reporter);
    // Runs xdotool on the virtual display and answers what it printed.
    QString xdotool(const QStringList &arguments);
    QStringList windowsShown();
    QString captureDirectory() const
    {
        return m_home->filePath(QStringLiteral("data/com.harbrook.verrow/CrashCapture"));
    }
    QString stubFile(const QString &name) const { return m_stub->filePath(name); }

    QProcess m_display;
    QString m_displayName;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_stub;
    QProcessEnvironment m_environment;
};

void tst_CrashReporterEndToEnd::initTestCase()
{
    QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
    // The X server picks a free display and tells its number.
    m_display.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY2(m_display.waitForStarted(10000), "Xvfb is needed: scripts/install-deps installs it");
    QTRY_VERIFY_WITH_TIMEOUT(m_display.canReadLine(), 30000);
    m_displayName = QLatin1Char(':') + QString::fromLatin1(m_display.readLine().trimmed());
}

void tst_CrashReporterEndToEnd::cleanupTestCase()
{
    m_display.terminate();
    m_display.waitForFinished(10000);
}

void tst_CrashReporterEndToEnd::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_stub = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid() && m_stub->isValid());
    QFile script(stubFile(QStringLiteral("xdg-email")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(stubXdgEmail);
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_environment.insert(QStringLiteral("DISPLAY"), m_displayName);
    m_environment.insert(QStringLiteral("HOME"), m_home->path());
    for (const QString &folder : {QStringLiteral("data"), QStringLiteral("config"), QStringLiteral("cache"),
                                  QStringLiteral("runtime"), QStringLiteral("tmp")}) {
        QVERIFY(QDir(m_home->path()).mkdir(folder));
        QVERIFY(
            QFile::setPermissions(m_home->filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home->filePath(QStringLiteral("cache")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("runtime")));
    m_environment.insert(QStringLiteral("TMPDIR"), m_home->filePath(QStringLiteral("tmp")));
    m_environment.insert(QStringLiteral("PATH"),
                         m_stub->path() + QLatin1Char(':') + m_environment.value(QStringLiteral("PATH")));
}

void tst_CrashReporterEndToEnd::cleanup()
{
    // A reporter a failed test left behind must not outlive it, nor a stand-in mail program that keeps running,
    // which this test adopts once the reporter has gone.
    while (const pid_t reporter = runningReporter()) {
        ::kill(reporter, SIGKILL);
        ::waitpid(reporter, nullptr, 0);
    }
    for (int run = 0; const pid_t mail = mailTool(run); ++run) {
        if (parentOf(mail) == ::getpid() && ::kill(mail, SIGKILL) == 0) {
            ::waitpid(mail, nullptr, 0);
        }
    }
}

void tst_CrashReporterEndToEnd::startVerrow(QProcess &verrow)
{
    verrow.setProcessEnvironment(m_environment);
    verrow.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    verrow.start(QStringLiteral(VERROW_PROGRAM), QStringList());
    QVERIFY(verrow.waitForStarted(10000));
    // Capture is armed once SIGSYS, the last of its signals, is caught; the reporter starts right after.
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(verrow.processId(), SIGSYS), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(runningReporter() != 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(holdsLock(runningReporter()), 30000);
}

pid_t tst_CrashReporterEndToEnd::runningReporter() const
{
    const QString reporter = QFileInfo(QStringLiteral(REPORTER_PROGRAM)).canonicalFilePath();
    const QByteArray parent = "PPid:\t" + QByteArray::number(::getpid());
    for (const QFileInfo &process : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const pid_t pid = pid_t(process.fileName().toInt(&isProcess));
        if (!isProcess || QFileInfo(process.filePath() + QStringLiteral("/exe")).symLinkTarget() != reporter) {
            continue;
        }
        QFile status(process.filePath() + QStringLiteral("/status"));
        if (status.open(QIODevice::ReadOnly) && status.readAll().contains(QByteArray(parent + '\n'))) {
            return pid;
        }
    }
    return 0;
}

int tst_CrashReporterEndToEnd::waitForExit(pid_t reporter)
{
    int status = 0;
    const auto ended = [&] { return ::waitpid(reporter, &status, WNOHANG) == reporter; };
    if (!QTest::qWaitFor(ended, 30000)) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

QString tst_CrashReporterEndToEnd::xdotool(const QStringList &arguments)
{
    QProcess xdotool;
    xdotool.setProcessEnvironment(m_environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(10000)) {
        return {};
    }
    return QString::fromLatin1(xdotool.readAllStandardOutput());
}

QStringList tst_CrashReporterEndToEnd::windowsShown()
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), windowTitle})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool tst_CrashReporterEndToEnd::pressUntil(const QString &window, const QString &key, const std::function<bool()> &done)
{
    // Again and again: the first key may come before the window can take it.
    return QTest::qWaitFor(
        [&] {
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"), key});
            return QTest::qWaitFor(done, 1000);
        },
        30000);
}

void tst_CrashReporterEndToEnd::shareFrom(const QString &window, int run)
{
    const QString arguments = stubFile(QStringLiteral("arguments-%1").arg(run));
    QVERIFY(pressUntil(window, QStringLiteral("Return"), [&] { return QFileInfo::exists(arguments); }));
}

pid_t tst_CrashReporterEndToEnd::mailTool(int run) const
{
    QFile file(stubFile(QStringLiteral("pid-%1").arg(run)));
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
}

void tst_CrashReporterEndToEnd::shareLate(const QString &answer, LateShare &share)
{
    QFile late(stubFile(QStringLiteral("answer-late")));
    QVERIFY(late.open(QIODevice::WriteOnly));
    late.write(answer.toUtf8());
    late.close();
    QProcess verrow;
    startVerrow(verrow);
    if (QTest::currentTestFailed()) {
        return;
    }
    share.reporter = runningReporter();
    QCOMPARE(::kill(pid_t(verrow.processId()), SIGSEGV), 0);
    QVERIFY(verrow.waitForFinished(30000));
    QTRY_COMPARE_WITH_TIMEOUT(windowsShown().size(), 1, 30000);
    share.window = windowsShown().first();
    shareFrom(share.window, 0);
    share.mailTool = mailTool(0);
    QVERIFY(share.mailTool > 0);

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(stubFile(QStringLiteral("late-0"))), 30000);
    QVERIFY(sharingHistory().isEmpty());
    QCOMPARE(windowsShown(), QStringList{share.window});
}

void tst_CrashReporterEndToEnd::letAnswer(int run)
{
    QFile answer(stubFile(QStringLiteral("answer-%1").arg(run)));
    QVERIFY(answer.open(QIODevice::WriteOnly));
}

void tst_CrashReporterEndToEnd::crashesAreReviewedAndSharedOneAtATime()
{
    QStringList shared;
    for (int crash = 0; crash < 2; ++crash) {
        QProcess verrow;
        startVerrow(verrow);
        if (QTest::currentTestFailed()) {
            return;
        }
        const pid_t reporter = runningReporter();
        const QString writerName = entriesOf(captureDirectory()).first().fileName();
        QVERIFY(writerName.startsWith(QString::number(verrow.processId()) + QLatin1Char('-')));

        QCOMPARE(::kill(pid_t(verrow.processId()), SIGSEGV), 0);
        QVERIFY(verrow.waitForFinished(30000));
        QCOMPARE(verrow.exitCode(), SIGSEGV);

        const QString reviewed =
            captureDirectory() + QStringLiteral("/Reviewed/Verrow-") + writerName + QStringLiteral(".json");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(reviewed), 30000);
        // The reporter removes the writer folder just after its report is in place, not in the same step.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(captureDirectory() + QLatin1Char('/') + writerName), 30000);
        QCOMPARE(permissionsOf(reviewed), mode_t(0600));

        // One window for the crash, filled in once its report is found; Return presses "Email Support…".
        QTRY_COMPARE_WITH_TIMEOUT(windowsShown().size(), 1, 30000);
        shareFrom(windowsShown().first(), crash);
        const QString arguments = stubFile(QStringLiteral("arguments-%1").arg(crash));

        QFile argumentsFile(arguments);
        QVERIFY(argumentsFile.open(QIODevice::ReadOnly));
        QStringList mail = QString::fromUtf8(argumentsFile.readAll()).split(QChar(0));
        mail.removeLast();
        QCOMPARE(mail.size(), 8);
        QCOMPARE(mail.mid(0, 3), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                              QStringLiteral("Verrow crash report")}));
        QCOMPARE(mail.mid(3, 2),
                 (QStringList{QStringLiteral("--body"), QStringLiteral("You can add any details here:\n\n\n\n")}));
        QCOMPARE(mail.at(5), QStringLiteral("--attach"));
        QCOMPARE(mail.at(7), QStringLiteral("support@harbrook.example"));

        QFile attachment(stubFile(QStringLiteral("attachment-%1").arg(crash)));
        QVERIFY(attachment.open(QIODevice::ReadOnly));
        const QJsonDocument document = QJsonDocument::fromJson(attachment.readAll());
        QCOMPARE(document[QStringLiteral("format")].toString(), QStringLiteral("Verrow reviewed crash report v1"));
        QCOMPARE(document[QStringLiteral("exception")][QStringLiteral("signal")].toString(), QStringLiteral("SIGSEGV"));
        QVERIFY(!anyStringHasSlash(document.object()));

        QFile reviewedFile(reviewed);
        QVERIFY(reviewedFile.open(QIODevice::ReadOnly));
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(reviewedFile.readAll(), QCryptographicHash::Sha256).toHex());
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(m_home->filePath(QStringLiteral("data/com.harbrook.verrow/CrashSharing/")) + digest),
            30000);
        shared << digest;

        // The draft closes the window and, with no writer left, the reporter.
        QCOMPARE(waitForExit(reporter), 0);
        QVERIFY(windowsShown().isEmpty());
    }
    // The second window offered the second crash, not the one shared before: each was shared once.
    QCOMPARE(shared.size(), 2);
    QVERIFY(shared.first() != shared.last());
    QCOMPARE(sharingHistory().size(), 2);
}

void tst_CrashReporterEndToEnd::anEndWithoutACrashLeavesNoReport_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM ends verrow cleanly") << int(SIGTERM);
    QTest::newRow("SIGKILL gives the handlers no chance to write") << int(SIGKILL);
}

void tst_CrashReporterEndToEnd::anEndWithoutACrashLeavesNoReport()
{
    QFETCH(int, signalNumber);
    QProcess verrow;
    startVerrow(verrow);
    if (QTest::currentTestFailed()) {
        return;
    }
    const pid_t reporter = runningReporter();

    // One reporter per user: a second start leaves quietly, and the first keeps watching.
    QProcess second;
    second.setProcessEnvironment(m_environment);
    second.start(QStringLiteral(REPORTER_PROGRAM), QStringList());
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(runningReporter(), reporter);

    QCOMPARE(::kill(pid_t(verrow.processId()), signalNumber), 0);
    QVERIFY(verrow.waitForFinished(30000));
    QCOMPARE(waitForExit(reporter), 0);
    QCOMPARE(entriesOf(captureDirectory()).size(), 0);
    QVERIFY(windowsShown().isEmpty());
}

// Garbage left in a writer folder of an ended process is reported at every pass and stays, and the real crash
// beside it is still offered.
void tst_CrashReporterEndToEnd::anUnreadableCaptureBesideACrashHidesNothing()
{
    // No process ever has this identifier: it lies above the kernel's largest.
    const QString garbage = captureDirectory() + QStringLiteral("/2147483000-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    QVERIFY(QDir().mkpath(garbage));
    QFile capture(garbage + QStringLiteral("/1-1.crashcapture"));
    QVERIFY(capture.open(QIODevice::WriteOnly));
    capture.write("not a capture at all");
    capture.close();

    QProcess verrow;
    startVerrow(verrow);
    if (QTest::currentTestFailed()) {
        return;
    }
    const pid_t reporter = runningReporter();
    QVERIFY(windowsShown().isEmpty());
    QCOMPARE(::kill(pid_t(verrow.processId()), SIGSEGV), 0);
    QVERIFY(verrow.waitForFinished(30000));

    QTRY_COMPARE_WITH_TIMEOUT(windowsShown().size(), 1, 30000);
    shareFrom(windowsShown().first(), 0);
    QCOMPARE(waitForExit(reporter), 0);
    QCOMPARE(QDir(captureDirectory() + QStringLiteral("/Reviewed")).entryList(QDir::Files).size(), 1);
    QVERIFY(QFileInfo::exists(capture.fileName()));
}

void tst_CrashReporterEndToEnd::onlyTheMailToolsLateAnswerDecides_data()
{
    QTest::addColumn<QString>("answer");

    QTest::newRow("it fails with status 4") << QStringLiteral("4");
    // No mail program here (scripts/install-deps installs none): it fails with status 3, "no method available".
    QTest::newRow("this machine's xdg-email finds no mail program") << QStringLiteral("real");
    QTest::newRow("it takes the draft") << QStringLiteral("0");
}

// Only the mail tool's end tells whether the draft was handed over, however late it comes. A failure leaves the
// report unrecorded and the window open, to be tried again.
void tst_CrashReporterEndToEnd::onlyTheMailToolsLateAnswerDecides()
{
    QFETCH(QString, answer);
    LateShare share;
    shareLate(answer, share);
    if (QTest::currentTestFailed()) {
        return;
    }
    letAnswer(0);
    QTRY_VERIFY_WITH_TIMEOUT(hasEnded(share.mailTool), 30000);

    if (answer == QLatin1String("0")) {
        QTRY_COMPARE_WITH_TIMEOUT(sharingHistory().size(), 1, 30000);
        QCOMPARE(waitForExit(share.reporter), 0);
        QVERIFY(windowsShown().isEmpty());
        return;
    }
    QVERIFY(sharingHistory().isEmpty());
    QCOMPARE(windowsShown(), QStringList{share.window});
    // "Email Support…" works again: this time the mail program takes the draft at once.
    QVERIFY(QFile::remove(stubFile(QStringLiteral("answer-late"))));
    shareFrom(share.window, 1);
    QTRY_COMPARE_WITH_TIMEOUT(sharingHistory().size(), 1, 30000);
    QCOMPARE(waitForExit(share.reporter), 0);
    QVERIFY(windowsShown().isEmpty());
}

// A mail tool that never answers holds nothing: the person closes the window with Ctrl+W, no window manager
// running, and the reporter ends with nothing recorded, leaving the mail tool running for the user.
void tst_CrashReporterEndToEnd::aMailToolThatNeverAnswersHoldsNeitherTheWindowNorTheReporter()
{
    LateShare share;
    shareLate(QStringLiteral("never"), share);
    if (QTest::currentTestFailed()) {
        return;
    }

    QVERIFY(pressUntil(share.window, QStringLiteral("ctrl+w"), [&] { return !windowsShown().contains(share.window); }));
    QCOMPARE(waitForExit(share.reporter), 0);
    QVERIFY(windowsShown().isEmpty());
    QVERIFY(sharingHistory().isEmpty());
    // Still running, now this test's to reap.
    QCOMPARE(::kill(share.mailTool, 0), 0);
    QCOMPARE(::waitpid(share.mailTool, nullptr, WNOHANG), 0);
}

QTEST_GUILESS_MAIN(tst_CrashReporterEndToEnd)
#include "tst_CrashReporterEndToEnd.moc"
