/*
 * Runs the crash reporter's incident watcher end to end against a scripted kernel, a virtual
 * scheduler and a stub `xdg-email`, and counts the review windows it opens and the quits the
 * application records. Each test builds a Reporter, lays out writer folders under its temporary
 * capture folder, marks some writers as running in the kernel, then calls start() on the watcher
 * and ends writers through the kernel's exit(). Work queued on the virtual scheduler runs only
 * when a test calls runUntilIdle() or advanceBy(), so a window can be checked both before and
 * after its report is prepared. Mail drafts go to the stub, whose exit code and timing each test
 * picks; because it is a real process, those tests wait in real time.
 */
#include "QuilletKit/CrashReports/CrashReportIncidentWatcher.h"
#include "QuilletKit/CrashReports/CrashReportSharing.h"
#include "QuilletKit/CrashReports/CrashReportWindowController.h"
#include "QuilletKit/CrashReports/CrashReporterApplication.h"

#include "CrashReportFixtures.h"
#include "ScriptedWriterKernel.h"
#include "StubXdgEmail.h"
#include "Support/LogCapture.h"
#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;

namespace {

// The file extension the fake projection is registered for; addWriter names every capture
// `report.<extension>` so that the watcher's capture files pick it up.
const QString extension = QStringLiteral("vcap");
// Capture text prefixes: any capture beginning with goodCapture projects, and anything else,
// badCapture included, is refused with "not a capture".
const QString goodCapture = QStringLiteral("good");
const QString badCapture = QStringLiteral("bad");

// "good" captures project to a valid capture JSON of the main program, tagged with the rest of the capture's text
// ("good 2" is captured at "2"); anything else is refused.
CrashCaptureFiles::Projection fakeProjection()
{
    // The callback returns the reviewed bytes on success; on refusal it must set *error and return
    // nullopt, and the watcher logs that text after "could not be prepared: ".
    return {extension, [](const QByteArray &capture, QString *error) -> std::optional<QByteArray> {
                // This is a prefix test, so both "good" and "good 2" pass; "bad" and an empty
                // capture fail here.
                if (!capture.startsWith(goodCapture.toUtf8())) {
                    *error = QStringLiteral("not a capture");
                    return std::nullopt;
                }
                // Exactly "good" gets the plain valid report, so two such captures cannot be told
                // apart by their capture time.
                if (capture == goodCapture.toUtf8()) {
                    return CrashReportFixtures::bytes(CrashReportFixtures::validReport());
                }
                // Skips the prefix and the one separating character: for "good 2", mid(4 + 1)
                // gives "2", which shownReports later reads back as the report's captureTime.
                return CrashReportFixtures::taggedReport(QString::fromUtf8(capture.mid(goodCapture.size() + 1)));
            }};
}

// One crash reporter over a temporary capture folder, with writers whose exits the test decides.
struct Reporter
{
    // Holds every path the reporter touches, captures and sharing history alike, and removes them
    // all when the Reporter is destroyed.
    QTemporaryDir root;
    // Virtual time: nothing queued here runs until the test calls runUntilIdle() or advanceBy().
    TestSupport::VirtualScheduler scheduler;
    // Built from scheduler, so it must be declared after it because members initialise in
    // declaration order; background work therefore also waits for the test to run the scheduler.
    TestSupport::VirtualBackgroundExecutor executor{scheduler};
    // Non-owning: the constructor hands ownership to the CrashWriterMonitor, and this pointer is
    // kept so tests can mark writers running and end them with exit().
    ScriptedKernel *kernel = nullptr;
    // Declared before watcher so that it is destroyed after it, since the watcher is constructed
    // with *report.
    std::unique_ptr<CrashReportSharing> report;
    CrashReporterApplication application = CrashReporterApplication::create_null();
    // Must follow application, from which it is taken; quits() counts the quit requests it
    // records.
    std::shared_ptr<CrashReporterQuitTracker> quitTracker = application.trackQuits();
    // Last member, so it is built last and destroyed first, while report and application still
    // exist.
    std::unique_ptr<CrashReportIncidentWatcher> watcher;

    Reporter()
    {
        // The raw pointer is taken before scripted is moved into the monitor, because after the
        // move scripted is empty.
        auto scripted = std::make_unique<ScriptedKernel>();
        kernel = scripted.get();
        const QString captures = captureDirectory();
        // Reviewed reports go to a Reviewed folder inside the capture folder and the sharing
        // history to CrashSharing, which the late-answer test lists to see whether a draft was
        // recorded.
        report = std::make_unique<CrashReportSharing>(CrashReportFiles(captures + QStringLiteral("/Reviewed"),
                                                                       root.filePath(QStringLiteral("CrashSharing")),
                                                                       std::nullopt, root.path()),
                                                      SupportMailComposer::create(scheduler), executor);
        // The watcher scans the same capture folder the test writes into, with the scripted writer
        // monitor and the fake projection.
        watcher = std::make_unique<CrashReportIncidentWatcher>(
            *report,
            CrashCaptureFiles(captures, std::make_shared<CrashWriterMonitor>(std::move(scripted)), fakeProjection()),
            application);
    }

    QString captureDirectory() const { return root.filePath(QStringLiteral("capture")); }
    QString writerFolder(pid_t pid) const
    {
        // Each pid gets its own folder: the pid followed by a fixed suffix, so tests can add to or
        // check a writer's folder by pid alone.
        return captureDirectory() + QStringLiteral("/%1-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0").arg(pid);
    }
    // A writer folder, with a capture when `capture` is not empty, captured `age` seconds ago.
    void addWriter(pid_t pid, bool running, const QString &capture = {}, int age = 0)
    {
        // mkpath also succeeds when the folder already exists, so a second addWriter for the same
        // pid only adds a capture to it.
        QVERIFY(QDir().mkpath(writerFolder(pid)));
        if (running) {
            // Only the kernel's running set makes a writer count as alive; a folder without it is
            // an ended writer.
            kernel->running.insert(pid);
        }
        if (!capture.isEmpty()) {
            QFile file(writerFolder(pid) + QStringLiteral("/report.") + extension);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(capture.toUtf8());
            // Back-dates the modification time so captures can be ordered: a capture with age 20
            // is older than one with age 10.
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-age), QFileDevice::FileModificationTime));
        }
    }
    // What each open window shows once its search is over: the capture time of its report, or "none".
    QStringList shownReports()
    {
        // Runs every queued preparation first, so each window shows either its preview or no
        // report at all.
        scheduler.runUntilIdle();
        QStringList shown;
        for (CrashReportWindowController *controller : windows()) {
            const std::optional<QString> preview = controller->report().preview();
            if (!preview) {
                shown << QStringLiteral("none");
                continue;
            }
            // Only the captureTime member is read, since that is where the fake projection put the
            // capture's tag.
            shown << QJsonDocument::fromJson(preview->toUtf8()).object().value(QStringLiteral("captureTime")).toString();
        }
        return shown;
    }
    int quits() const { return int(quitTracker->quits.size()); }
    std::vector<CrashReportWindowController *> windows() const { return watcher->windows(); }
    void closeWindow(std::size_t index)
    {
        // close() returns false when the window refuses to close, and the test then fails here.
        QVERIFY(windows().at(index)->window()->close());
        // The closed controller goes on the next turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The texts of the window's labels the user can see.
QStringList shownTexts(const QWidget *window)
{
    QStringList texts;
    // findChildren searches all descendants, and isVisible() is false when any ancestor is hidden,
    // so labels inside a hidden page of a stacked widget are left out.
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->isVisible()) {
            texts << label->text();
        }
    }
    return texts;
}

} // namespace

// The crash reporter's passes: what each launch, writer exit and window close leads to, and the review window the
// user sees.
class tst_CrashReportIncidentWatcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void launch_data();
    void launch();
    void aWriterEndingWithoutACrashQuits();
    void aCrashOpensOneWindowThatFillsInAndQuitsWhenClosed();
    void aSecondCrashOpensASecondWindowAndBothMustClose();
    void crashesSettledTogetherAreShownInTurnAndADismissedOneStaysAway();
    void anUnreadableCaptureHidesNoLaterCrash();
    void theWindowSharesTheReportAndClosesOnceTheDraftIsPrepared();
    void aFailedDraftIsShownAboveTheNoticeAndCanBeTriedAgain();
    void onlyTheMailProgramsLateAnswerDecides_data();
    void onlyTheMailProgramsLateAnswerDecides();
    void theCloseShortcutClosesTheWindowOnce();
};

void tst_CrashReportIncidentWatcher::initTestCase()
{
    // Sends QStandardPaths to test locations, so nothing the reporter writes lands in the user's
    // real folders.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_CrashReportIncidentWatcher::launch_data()
{
    // Each row gives the captures of ended writers (an empty string is a folder without a
    // capture), whether one more writer is running, and whether the capture folder is replaced by
    // a plain file; then the expected windows, quits and log line prefixes.
    QTest::addColumn<QStringList>("endedCaptures");
    QTest::addColumn<bool>("writerRuns");
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("quits");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("nothing to review quits at once") << QStringList() << false << false << 0 << 1 << QStringList();
    QTest::newRow("a running writer keeps it") << QStringList() << true << false << 0 << 0 << QStringList();
    QTest::newRow("an ended writer without a capture quits")
        << QStringList{QString()} << false << false << 0 << 1 << QStringList();
    // Two ended crashes still open a single window; the other waits its turn until that window
    // closes.
    QTest::newRow("two crashes of earlier runs open one window")
        << QStringList{goodCapture, goodCapture} << false << false << 1 << 0 << QStringList();
    // A plain file at the capture path makes listing fail, and both the watch and the preparation
    // log that.
    QTest::newRow("a folder that cannot be listed is logged and quits")
        << QStringList() << false << true << 0
        << 1
        // Preparing cannot list the folder either.
        << QStringList{QStringLiteral("CrashReportIncidentWatcher: Crash capture writers cannot be watched: "),
                       QStringLiteral("CrashReportIncidentWatcher: Captured crash report could not be prepared: ")};
    // The bad writer's refusal is logged, and the good writer's capture is still offered in a
    // window.
    QTest::newRow("a garbage capture beside a good one is logged and the good one gets its window")
        << QStringList{badCapture, goodCapture} << false << false << 1 << 0
        << QStringList{QStringLiteral(
               "CrashReportIncidentWatcher: Captured crash report could not be prepared: not a capture")};
    // Nothing can be shown, yet the running writer keeps the reporter from quitting.
    QTest::newRow("a capture that cannot be prepared is logged, no window, the running writer keeps it")
        << QStringList{badCapture} << true << false << 0 << 0
        << QStringList{QStringLiteral(
               "CrashReportIncidentWatcher: Captured crash report could not be prepared: not a capture")};
}

void tst_CrashReportIncidentWatcher::launch()
{
    QFETCH(QStringList, endedCaptures);
    QFETCH(bool, writerRuns);
    QFETCH(bool, folderIsAFile);
    QFETCH(int, windows);
    QFETCH(int, quits);
    QFETCH(QStringList, logged);

    Reporter reporter;
    // Ended writers take pids 100, 101 and so on in row order; the running writer takes the next
    // free pid.
    pid_t pid = 100;
    for (const QString &capture : std::as_const(endedCaptures)) {
        reporter.addWriter(pid++, false, capture);
    }
    if (writerRuns) {
        reporter.addWriter(pid, true);
    }
    if (folderIsAFile) {
        // No writer is added in that row, so the path is free and the new file takes the folder's
        // place.
        QFile file(reporter.captureDirectory());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    TestSupport::LogCapture log;
    reporter.watcher->start();
    QCOMPARE(int(reporter.windows().size()), windows);
    QCOMPARE(reporter.quits(), quits);
    // Only lines in the watcher's category count, and each need only begin with its expected
    // prefix, since the error text that follows varies.
    const QStringList lines = log.linesOf(QStringLiteral("CrashReportIncidentWatcher"));
    QCOMPARE(lines.size(), logged.size());
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QVERIFY2(lines.at(index).startsWith(logged.at(index)), qPrintable(lines.at(index)));
    }
    // Ended writers are settled and gone; one whose capture cannot be prepared stays for a later pass.
    for (qsizetype index = 0; index < endedCaptures.size(); ++index) {
        // Pid 100 + index matches the order ended writers were added in; only the folders holding
        // badCapture remain.
        QCOMPARE(QFileInfo::exists(reporter.writerFolder(pid_t(100 + index))), endedCaptures.at(index) == badCapture);
    }
}

void tst_CrashReportIncidentWatcher::aWriterEndingWithoutACrashQuits()
{
    Reporter reporter;
    reporter.addWriter(100, true);
    reporter.watcher->start();
    QCOMPARE(reporter.quits(), 0);

    // Ending the only running writer without a capture settles it: the folder is removed, no
    // window opens and the reporter quits once.
    reporter.kernel->exit(100);
    QCOMPARE(reporter.quits(), 1);
    QVERIFY(reporter.windows().empty());
    QVERIFY(!QFileInfo::exists(reporter.writerFolder(100)));
}

void tst_CrashReportIncidentWatcher::aCrashOpensOneWindowThatFillsInAndQuitsWhenClosed()
{
    Reporter reporter;
    reporter.addWriter(100, true);
    reporter.watcher->start();
    // The crash handler writes while the writer still runs.
    reporter.addWriter(100, true, goodCapture);

    // The window opens as soon as the writer exits, before its report is prepared: the button is
    // disabled, the preview hidden and the preparing sentence shown.
    reporter.kernel->exit(100);
    QCOMPARE(reporter.windows().size(), std::size_t(1));
    QWidget *window = reporter.windows().front()->window();
    QVERIFY(window->isVisible());
    auto *button = window->findChild<QPushButton *>(QStringLiteral("crashReport.emailSupport"));
    auto *preview = window->findChild<QPlainTextEdit *>(QStringLiteral("crashReport.preview"));
    QVERIFY(button && preview);
    QVERIFY(!button->isEnabled());
    QVERIFY(!preview->isVisible());
    QVERIFY(shownTexts(window).contains(CrashReportSharing::preparingSentence));

    // Runs the preparation; the preview then holds the window's report text and the button becomes
    // enabled.
    reporter.scheduler.runUntilIdle();
    QVERIFY(button->isEnabled());
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->toPlainText(), *reporter.windows().front()->report().preview());
    QVERIFY(preview->toPlainText().contains(QStringLiteral("\"format\": \"Verrow reviewed crash report v1\"")));
    QVERIFY(!shownTexts(window).contains(CrashReportSharing::preparingSentence));
    QCOMPARE(reporter.quits(), 0);

    reporter.closeWindow(0);
    QVERIFY(reporter.windows().empty());
    QCOMPARE(reporter.quits(), 1);
}

void tst_CrashReportIncidentWatcher::aSecondCrashOpensASecondWindowAndBothMustClose()
{
    Reporter reporter;
    reporter.addWriter(100, false, goodCapture);
    reporter.addWriter(200, true);
    reporter.watcher->start();
    QCOMPARE(reporter.windows().size(), std::size_t(1));

    reporter.addWriter(200, true, goodCapture);
    reporter.kernel->exit(200);
    // A crash that ends while a window is open gets a second, separate window.
    QCOMPARE(reporter.windows().size(), std::size_t(2));
    QVERIFY(reporter.windows().front()->window() != reporter.windows().back()->window());

    // Closing one window does not quit while another is still open.
    reporter.closeWindow(0);
    QCOMPARE(reporter.windows().size(), std::size_t(1));
    QVERIFY(reporter.windows().front()->window()->isVisible());
    QCOMPARE(reporter.quits(), 0);
    reporter.closeWindow(0);
    QCOMPARE(reporter.quits(), 1);
}

void tst_CrashReportIncidentWatcher::crashesSettledTogetherAreShownInTurnAndADismissedOneStaysAway()
{
    Reporter reporter;
    // Ages 20 and 10 make "good 2" the newer capture, so its report is shown first.
    reporter.addWriter(100, false, QStringLiteral("good 1"), 20);
    reporter.addWriter(101, false, QStringLiteral("good 2"), 10);
    reporter.addWriter(200, true);
    reporter.watcher->start();
    // The newest first, then, once that window closes unshared, the other one.
    QCOMPARE(reporter.shownReports(), QStringList{QStringLiteral("2")});
    reporter.closeWindow(0);
    QCOMPARE(reporter.shownReports(), QStringList{QStringLiteral("1")});
    reporter.closeWindow(0);
    QVERIFY(reporter.windows().empty());
    // Writer 200 still runs, so closing every window does not quit yet.
    QCOMPARE(reporter.quits(), 0);

    // The next crash is offered alone: the two dismissed ones do not come back with it.
    reporter.addWriter(200, true, QStringLiteral("good 3"));
    reporter.kernel->exit(200);
    QCOMPARE(reporter.shownReports(), QStringList{QStringLiteral("3")});
    reporter.closeWindow(0);
    QVERIFY(reporter.windows().empty());
    // The last writer has ended and its window is closed, so the reporter quits once.
    QCOMPARE(reporter.quits(), 1);
}

void tst_CrashReportIncidentWatcher::anUnreadableCaptureHidesNoLaterCrash()
{
    Reporter reporter;
    reporter.addWriter(100, false, badCapture);
    reporter.addWriter(200, true);
    TestSupport::LogCapture log;
    // The bad capture is refused and logged at start, while the running writer keeps the reporter
    // alive.
    reporter.watcher->start();
    QVERIFY(reporter.windows().empty());

    reporter.addWriter(200, true, QStringLiteral("good 1"));
    reporter.kernel->exit(200);
    QCOMPARE(reporter.shownReports(), QStringList{QStringLiteral("1")});
    // Each pass still says why the garbage stays.
    QCOMPARE(log.linesOf(QStringLiteral("CrashReportIncidentWatcher")).size(), 2);
    // The unreadable capture's folder is still kept after the later pass.
    QVERIFY(QFileInfo::exists(reporter.writerFolder(100)));
    reporter.closeWindow(0);
    QCOMPARE(reporter.quits(), 1);
}

void tst_CrashReportIncidentWatcher::theWindowSharesTheReportAndClosesOnceTheDraftIsPrepared()
{
    // The stub exits with 0 at once, so the draft counts as prepared.
    StubXdgEmail xdgEmail(0);
    Reporter reporter;
    reporter.addWriter(100, false, goodCapture);
    reporter.watcher->start();
    reporter.scheduler.runUntilIdle();
    CrashReportWindowController *controller = reporter.windows().front();
    QPointer<QWidget> window = controller->window();

    QCOMPARE(window->windowTitle(), QStringLiteral("Share Crash Report"));
    QCOMPARE(window->size(), QSize(760, 620));
    QCOMPARE(window->minimumSize(), QSize(680, 520));
    QVERIFY(!(window->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
    // The window is not deleted by Qt on close; the QPointer check at the end shows it goes with
    // its controller.
    QVERIFY(!window->testAttribute(Qt::WA_DeleteOnClose));
    const QStringList texts = shownTexts(window);
    for (const QString &text :
         {QStringLiteral("Please help us fix this"), QStringLiteral("Verrow closed unexpectedly."),
          QStringLiteral("Sharing is completely optional"),
          QStringLiteral("It\u2019s completely up to you to share this report or ignore it."),
          QStringLiteral("What will be shared")}) {
        QVERIFY2(texts.contains(text), qPrintable(text));
    }
    auto *button = window->findChild<QPushButton *>(QStringLiteral("crashReport.emailSupport"));
    QCOMPARE(button->text(), QStringLiteral("Email Support\u2026"));
    QVERIFY(button->isDefault());
    auto *preview = window->findChild<QPlainTextEdit *>(QStringLiteral("crashReport.preview"));
    QVERIFY(preview->isReadOnly());
    QCOMPARE(preview->lineWrapMode(), QPlainTextEdit::NoWrap);

    // A second present() brings the same window forward.
    controller->present();
    QCOMPARE(controller->window(), window);
    QCOMPARE(reporter.windows().size(), std::size_t(1));

    // Return presses the default button wherever the focus is.
    preview->setFocus();
    QTest::keyClick(window, Qt::Key_Return);
    // The button is disabled as soon as sharing starts, before the mail program has answered.
    QVERIFY(!button->isEnabled());
    // The stub is a real process, so this waits in real time rather than on the virtual scheduler.
    QTRY_VERIFY_WITH_TIMEOUT(xdgEmail.wasRun(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(reporter.windows().empty(), 10000);
    QCOMPARE(reporter.quits(), 1);
    // Released with its controller once the close is over.
    QTRY_VERIFY(window.isNull());
}

void tst_CrashReportIncidentWatcher::aFailedDraftIsShownAboveTheNoticeAndCanBeTriedAgain()
{
    // Exit code 1 makes the draft fail.
    StubXdgEmail xdgEmail(1);
    Reporter reporter;
    reporter.addWriter(100, false, goodCapture);
    reporter.watcher->start();
    reporter.scheduler.runUntilIdle();
    QWidget *window = reporter.windows().front()->window();
    auto *button = window->findChild<QPushButton *>(QStringLiteral("crashReport.emailSupport"));
    auto *preview = window->findChild<QPlainTextEdit *>(QStringLiteral("crashReport.preview"));
    const QString report = preview->toPlainText();

    button->click();
    // The button becomes enabled again once the failure is known, so sharing can be tried again.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 10000);
    QVERIFY(xdgEmail.wasRun());
    QVERIFY(window->isVisible());
    // After the failure the preview still shows the same report text.
    QCOMPARE(preview->toPlainText(), report);
    const QStringList shown = shownTexts(window);
    QVERIFY2(shown.contains(CrashReportSharing::mailFailedSentence), qPrintable(shown.join(u'|')));
    QCOMPARE(reporter.quits(), 0);
}

void tst_CrashReportIncidentWatcher::onlyTheMailProgramsLateAnswerDecides_data()
{
    QTest::addColumn<int>("exitCode");

    QTest::newRow("it takes the draft after an hour") << 0;
    QTest::newRow("it fails after an hour") << 4;
}

// An `xdg-email` that started the mail program in the foreground answers only when the user closes that: until then
// the window waits, saying so, and what it answers decides.
void tst_CrashReportIncidentWatcher::onlyTheMailProgramsLateAnswerDecides()
{
    QFETCH(int, exitCode);
    // whenReleased holds the stub's exit until release(), the way a mail program kept open in the
    // foreground would.
    StubXdgEmail xdgEmail(exitCode, StubXdgEmail::Answer::whenReleased);
    Reporter reporter;
    reporter.addWriter(100, false, goodCapture);
    reporter.watcher->start();
    reporter.scheduler.runUntilIdle();
    QPointer<QWidget> window = reporter.windows().front()->window();
    auto *button = window->findChild<QPushButton *>(QStringLiteral("crashReport.emailSupport"));
    const QDir history(reporter.root.filePath(QStringLiteral("CrashSharing")));

    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(xdgEmail.wasRun(), 10000);
    // An hour on the virtual clock ends nothing: the window stays open, waiting on the stub's
    // answer alone.
    reporter.scheduler.advanceBy(std::chrono::hours(1));
    QCoreApplication::processEvents();
    QCOMPARE(reporter.windows().size(), std::size_t(1));
    QVERIFY(!button->isEnabled());
    QVERIFY(shownTexts(window).contains(CrashReportSharing::waitingForMailSentence));
    // No sharing history entry is written before the mail program answers.
    QVERIFY(history.isEmpty());

    xdgEmail.release();
    if (exitCode == 0) {
        QTRY_VERIFY_WITH_TIMEOUT(reporter.windows().empty(), 10000);
        QCOMPARE(reporter.quits(), 1);
        // A successful answer records exactly one file in the sharing history.
        QCOMPARE(history.entryList(QDir::Files).size(), 1);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 10000);
    QVERIFY(window->isVisible());
    const QStringList shown = shownTexts(window);
    QVERIFY2(shown.contains(CrashReportSharing::mailFailedSentence), qPrintable(shown.join(u'|')));
    // Once the failure is shown, the waiting sentence is gone.
    QVERIFY(!shown.contains(CrashReportSharing::waitingForMailSentence));
    QVERIFY(history.isEmpty());
    QCOMPARE(reporter.quits(), 0);
}

// The close shortcut leaves the window without a window manager, by the one road every close takes, also while the
// mail program runs: that is left running.
void tst_CrashReportIncidentWatcher::theCloseShortcutClosesTheWindowOnce()
{
    StubXdgEmail xdgEmail(0, StubXdgEmail::Answer::whenReleased);
    Reporter reporter;
    reporter.addWriter(100, false, goodCapture);
    reporter.watcher->start();
    reporter.scheduler.runUntilIdle();
    QPointer<QWidget> window = reporter.windows().front()->window();
    // Waits until the window is active so that the key sequence reaches it.
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->findChild<QPushButton *>(QStringLiteral("crashReport.emailSupport"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(xdgEmail.wasRun(), 10000);

    // Sent while the stub is still holding its answer.
    QTest::keySequence(window, QKeySequence::Close);
    QVERIFY(!window->isVisible());
    QVERIFY(reporter.windows().empty());
    QCOMPARE(reporter.quits(), 1);
    // Signal 0 only tests that the process exists: the stub is still running after the window has
    // closed.
    QCOMPARE(::kill(xdgEmail.pid(), 0), 0);
}

QTEST_MAIN(tst_CrashReportIncidentWatcher)
#include "tst_CrashReportIncidentWatcher.moc"
