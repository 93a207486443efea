/*
 * Tests CrashReportSharing against real files in a temporary folder: reports go into "Reviewed",
 * the sharing history into "CrashSharing", and attachments are staged under "tmp". Searches are
 * submitted to a virtual background executor and run only when the virtual scheduler is drained,
 * so each test decides when a result arrives. Most tests use a null mail composer whose completion
 * they trigger by hand. The last test runs a stub xdg-email through the real composer. init gives
 * every test fresh folders, scheduler and executor, and cleanup destroys them.
 */
#include "CrashReportFixtures.h"
#include "StubXdgEmail.h"

#include "QuilletKit/CrashReports/CrashReportProjection.h"
#include "QuilletKit/CrashReports/CrashReportSharing.h"

#include "Support/LogCapture.h"
#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;
using namespace CrashReportFixtures;
using Kind = CrashReportSharing::State::Kind;

namespace {

// The single log line that every failed search in searchOutcomes must leave, whatever sentence the
// user sees.
const QString discoveryFailed = QStringLiteral("CrashReportSharing: Crash report discovery failed");

} // namespace

class tst_CrashReportSharing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aNewModelWaits();
    void searchOutcomes_data();
    void searchOutcomes();
    void anyOtherErrorIsAPlainSentence();
    void searchesKeepOrReplaceTheReport();
    void aSearchResultIsDroppedOnceSharingBegan();
    void aHandOffIsRecorded();
    void sharingFailuresKeepTheReport_data();
    void sharingFailuresKeepTheReport();
    void aHistoryFailureOffersTheReportAgain();
    void sharesThroughXdgEmail_data();
    void sharesThroughXdgEmail();

private:
    // Valid only between init and cleanup, because m_root is recreated and reset around each test.
    QString path(const QString &relative) const { return m_root->filePath(relative); }
    // secondsOld moves the time passed to writeReportFile back from now;
    // searchesKeepOrReplaceTheReport writes its first report 10 seconds old so the second one is
    // the newer.
    void writeReport(const QString &name, const QByteArray &bytes, int secondsOld = 0);
    // The model reads reports from "Reviewed", records history in "CrashSharing" and stages under
    // "tmp"; its third folder is left empty with nullopt. It uses m_executor, so it must be built
    // after init and destroyed before cleanup.
    std::unique_ptr<CrashReportSharing> model(std::unique_ptr<SupportMailComposer> composer);
    // Runs the model's search to its end.
    void search(CrashReportSharing &model);
    // Tests count these folders: one while a mail draft is pending, none once an attachment has
    // been cleaned away.
    QStringList stagingFolders() const
    {
        return QDir(path(QStringLiteral("tmp"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<QTemporaryDir> m_root;
    // The virtual clock; nothing queued on the executor runs until runUntilIdle or advanceBy
    // drives it.
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    // Built from a reference to m_scheduler, so it must not outlive it.
    std::unique_ptr<TestSupport::VirtualBackgroundExecutor> m_executor;
};

void tst_CrashReportSharing::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // "CrashSharing" is not created here: tests check that it appears only once a handoff is
    // recorded.
    QVERIFY(QDir().mkpath(path(QStringLiteral("Reviewed"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("tmp"))));
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_executor = std::make_unique<TestSupport::VirtualBackgroundExecutor>(*m_scheduler);
}

void tst_CrashReportSharing::cleanup()
{
    // The executor goes first because it refers to the scheduler reset on the next line.
    m_executor.reset();
    m_scheduler.reset();
    m_root.reset();
}

void tst_CrashReportSharing::writeReport(const QString &name, const QByteArray &bytes, int secondsOld)
{
    // A failing QVERIFY returns only from this helper; the calling test carries on and fails later
    // on its own checks.
    QVERIFY(writeReportFile(path(QStringLiteral("Reviewed/") + name), bytes,
                            QDateTime::currentDateTimeUtc().addSecs(-secondsOld)));
}

std::unique_ptr<CrashReportSharing> tst_CrashReportSharing::model(std::unique_ptr<SupportMailComposer> composer)
{
    return std::make_unique<CrashReportSharing>(CrashReportFiles(path(QStringLiteral("Reviewed")),
                                                                 path(QStringLiteral("CrashSharing")), std::nullopt,
                                                                 path(QStringLiteral("tmp"))),
                                                std::move(composer), *m_executor);
}

void tst_CrashReportSharing::search(CrashReportSharing &model)
{
    // checkForReports only submits the search; both the work and the delivery of its result happen
    // inside runUntilIdle.
    model.checkForReports();
    QVERIFY(model.isLoading());
    m_scheduler->runUntilIdle();
    QVERIFY(!model.isLoading());
}

void tst_CrashReportSharing::aNewModelWaits()
{
    // The flag says whether mail is available; sharingFailuresKeepTheReport passes false for its
    // "unavailable" row.
    const auto sharing = model(SupportMailComposer::create_null(true));

    QCOMPARE(sharing->state().kind, Kind::waiting);
    QCOMPARE(sharing->message(), QStringLiteral("Preparing your crash report…"));
    QVERIFY(!sharing->preview());
    QVERIFY(!sharing->canShare());
    QVERIFY(!sharing->isLoading());
    // Nothing found leaves it waiting.
    search(*sharing);
    QCOMPARE(sharing->state().kind, Kind::waiting);
}

void tst_CrashReportSharing::searchOutcomes_data()
{
    // kind picks what searchOutcomes writes. An empty message means the search must succeed.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("a report") << "valid" << QString();
    QTest::newRow("not json") << "not json"
                              << "The crash report format is not supported.";
    QTest::newRow("a foreign bundle identifier") << "foreign"
                                                 << "The latest report does not belong to Verrow.";
    // Each limit row goes one past its limit: 8193 frames, a file of maximumReportBytes plus one
    // byte (2 MiB is 2,097,152, so 2,097,153), and 513 files.
    QTest::newRow("8193 frames") << "8193 frames"
                                 << "This report has unsupported or excessive stack data. Contact support for help.";
    QTest::newRow("2,097,153 bytes") << "too large"
                                     << "This report exceeds the 2 MiB sharing limit. Contact support for help.";
    QTest::newRow("a symlink") << "symlink"
                               << "The crash report is not a regular local file.";
    QTest::newRow("513 entries") << "513 entries"
                                 << "The report collection exceeds the safe search limit. Contact support for help.";
    QTest::newRow("a symlinked history folder")
        << "history link"
        << "Sharing history could not be read safely. Contact support for help.";
}

// What the review window shows after one search, from real files.
void tst_CrashReportSharing::searchOutcomes()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const QString newest = QStringLiteral("Verrow-1-AAAA.json");
    if (kind == QLatin1String("valid")) {
        writeReport(newest, taggedReport(QStringLiteral("valid")));
    } else if (kind == QLatin1String("not json")) {
        writeReport(newest, "not json");
    } else if (kind == QLatin1String("foreign")) {
        writeReport(newest, bytes(withValue(validReport(), QStringLiteral("bundleInfo/CFBundleIdentifier"),
                                            QStringLiteral("org.example.other"))));
    } else if (kind == QLatin1String("8193 frames")) {
        writeReport(newest, reportWithFrames(8193));
    } else if (kind == QLatin1String("too large")) {
        // The content is only spaces because the size alone must decide the outcome.
        writeReport(newest, QByteArray(CrashReportFiles::maximumReportBytes + 1, ' '));
    } else if (kind == QLatin1String("symlink")) {
        // The target is a valid report, so the failure comes only from the link itself standing at
        // the newest name.
        writeReport(QStringLiteral("elsewhere.json"), taggedReport(QStringLiteral("valid")));
        QVERIFY(
            QFile::link(path(QStringLiteral("Reviewed/elsewhere.json")), path(QStringLiteral("Reviewed/") + newest)));
    } else if (kind == QLatin1String("513 entries")) {
        // Every file is a valid, distinct report, so only their count can trip the limit.
        for (int i = 0; i < 513; ++i) {
            writeReport(QStringLiteral("Verrow-%1.json").arg(i), taggedReport(QString::number(i)));
        }
    } else {
        // The report is valid, but "CrashSharing" is a symlink to a real folder, so the failure
        // comes from reading the history during the search.
        writeReport(newest, taggedReport(QStringLiteral("valid")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("history"))));
        QVERIFY(QFile::link(path(QStringLiteral("history")), path(QStringLiteral("CrashSharing"))));
    }
    const auto sharing = model(SupportMailComposer::create_null(true));
    // Captured after the files and the model are set up, so only the search's own lines are
    // checked.
    TestSupport::LogCapture log;

    search(*sharing);

    if (message.isEmpty()) {
        QCOMPARE(sharing->state().kind, Kind::ready);
        QVERIFY(!sharing->message());
        // The preview is the projection of the stored bytes, not the raw file.
        QCOMPARE(sharing->preview(),
                 QString::fromUtf8(CrashReportProjection::project(taggedReport(QStringLiteral("valid"))).value()));
        QVERIFY(sharing->canShare());
        QVERIFY(log.linesOf(QStringLiteral("CrashReportSharing")).isEmpty());
    } else {
        QCOMPARE(sharing->state().kind, Kind::failed);
        QCOMPARE(sharing->message(), message);
        QVERIFY(!sharing->preview());
        QVERIFY(!sharing->canShare());
        // Every failing row logs exactly this one line, whatever the user's sentence.
        QCOMPARE(log.linesOf(QStringLiteral("CrashReportSharing")), QStringList{discoveryFailed});
    }
}

// File-system errors (a vanished entry, a failing read) are not told apart for the user.
void tst_CrashReportSharing::anyOtherErrorIsAPlainSentence()
{
    QCOMPARE(
        CrashReportSharing::sentence(CrashReportError::system(QStringLiteral("Cannot read x: Input/output error"))),
        QStringLiteral("Crash reports could not be read."));
}

void tst_CrashReportSharing::searchesKeepOrReplaceTheReport()
{
    // Ten seconds old, so Verrow-2.json written below is the newer report.
    writeReport(QStringLiteral("Verrow-1.json"), taggedReport(QStringLiteral("first")), 10);
    const auto sharing = model(SupportMailComposer::create_null(true));
    search(*sharing);
    QCOMPARE(sharing->state().report->identity, digest(taggedReport(QStringLiteral("first"))));

    // A second call while the search runs starts no second search.
    QSignalSpy changes(sharing.get(), &CrashReportSharing::stateChanged);
    sharing->checkForReports();
    sharing->checkForReports();
    // Two submissions: the one from search() and the one from the first call above; the second
    // call while loading adds none.
    QCOMPARE(m_executor->submittedCount(), 2);
    m_scheduler->runUntilIdle();
    // The rerun finds the same report, so no stateChanged is emitted.
    QVERIFY(changes.isEmpty());

    writeReport(QStringLiteral("Verrow-2.json"), taggedReport(QStringLiteral("second")));
    search(*sharing);
    QCOMPARE(sharing->state().kind, Kind::ready);
    QCOMPARE(sharing->state().report->identity, digest(taggedReport(QStringLiteral("second"))));

    // With the whole report folder gone, the search ends in the default State, not in a failure.
    QVERIFY(QDir(path(QStringLiteral("Reviewed"))).removeRecursively());
    search(*sharing);
    QCOMPARE(sharing->state(), CrashReportSharing::State());
}

void tst_CrashReportSharing::aSearchResultIsDroppedOnceSharingBegan()
{
    writeReport(QStringLiteral("Verrow-1.json"), taggedReport(QStringLiteral("first")));
    const auto sharing = model(SupportMailComposer::create_null(true));
    search(*sharing);

    // The search is queued but not run. The file is removed and sharing starts before runUntilIdle
    // delivers that search's empty result.
    sharing->checkForReports();
    QVERIFY(QFile::remove(path(QStringLiteral("Reviewed/Verrow-1.json"))));
    sharing->emailSupport();
    m_scheduler->runUntilIdle();

    QCOMPARE(sharing->state().kind, Kind::sharing);
    QVERIFY(sharing->isSharing());
    QVERIFY(!sharing->isLoading());
    QVERIFY(!sharing->canShare());
}

void tst_CrashReportSharing::aHandOffIsRecorded()
{
    const QByteArray stored = taggedReport(QStringLiteral("first"));
    writeReport(QStringLiteral("Verrow-1.json"), stored);
    auto composer = SupportMailComposer::create_null(true);
    // Raw pointer kept because ownership moves into the model; it stays valid as long as the model
    // lives.
    SupportMailComposer *mail = composer.get();
    // Tracking must start before the composer is moved into the model.
    const auto drafts = composer->track_drafts();
    const auto sharing = model(std::move(composer));
    search(*sharing);

    sharing->emailSupport();
    // With the null composer, emailSupport changes state and records the draft at once, before any
    // completion.
    QCOMPARE(sharing->state().kind, Kind::sharing);
    QCOMPARE(drafts->drafts.size(), 1);
    mail->simulate_completion(SupportMailResult::handedOff);

    QCOMPARE(sharing->state().kind, Kind::draftPrepared);
    QVERIFY(sharing->isDraftPrepared());
    // The history entry is named by the digest of the stored file bytes, not of the projection.
    QVERIFY(QFileInfo::exists(path(QStringLiteral("CrashSharing/")) + digest(stored)));
    // The mail program reads the attachment later: it stays.
    QVERIFY(QFileInfo::exists(drafts->drafts.first().attachment));
    // After draftPrepared, neither call has any effect: still one draft, and submittedCount stays
    // at 1, from the first search only.
    sharing->emailSupport();
    sharing->checkForReports();
    QCOMPARE(drafts->drafts.size(), 1);
    QCOMPARE(m_executor->submittedCount(), 1);

    // The next incident does not offer the shared report again.
    const auto next = sharing->nextIncident(QDateTime::fromSecsSinceEpoch(0));
    QCOMPARE(next->state().kind, Kind::waiting);
    search(*next);
    // The history written above filters the same report out, so the new model keeps waiting.
    QCOMPARE(next->state().kind, Kind::waiting);
}

void tst_CrashReportSharing::sharingFailuresKeepTheReport_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logLine");

    // Only the staging failure writes a log line; both mail failures stay silent in the log.
    QTest::newRow("no mail service") << "unavailable" << CrashReportSharing::mailFailedSentence << QString();
    QTest::newRow("the mail service fails") << "fails" << CrashReportSharing::mailFailedSentence << QString();
    QTest::newRow("staging fails") << "staging" << CrashReportSharing::stagingFailedSentence
                                   << "CrashReportSharing: Cannot prepare private support email attachment";
}

void tst_CrashReportSharing::sharingFailuresKeepTheReport()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    QFETCH(QString, logLine);
    writeReport(QStringLiteral("Verrow-1.json"), taggedReport(QStringLiteral("first")));
    // Only the "unavailable" row gets a composer without mail.
    auto composer = SupportMailComposer::create_null(failure != QLatin1String("unavailable"));
    SupportMailComposer *mail = composer.get();
    const auto sharing = model(std::move(composer));
    search(*sharing);
    if (failure == QLatin1String("staging")) {
        // With "tmp" gone after the search, no attachment can be staged when sharing starts.
        QVERIFY(QDir(path(QStringLiteral("tmp"))).removeRecursively());
    }
    TestSupport::LogCapture log;

    sharing->emailSupport();
    if (failure == QLatin1String("fails")) {
        // The "fails" row waits for the composer: its staged folder exists until the failed
        // completion arrives.
        QCOMPARE(stagingFolders().size(), 1);
        mail->simulate_completion(SupportMailResult::failed);
    }

    // Every failure keeps the report, its preview and the share button, and leaves no staging
    // folder.
    QCOMPARE(sharing->state().kind, Kind::failed);
    QCOMPARE(sharing->message(), message);
    QVERIFY(sharing->preview());
    QVERIFY(sharing->canShare());
    QVERIFY(stagingFolders().isEmpty());
    QCOMPARE(log.linesOf(QStringLiteral("CrashReportSharing")),
             logLine.isEmpty() ? QStringList() : QStringList{logLine});
}

void tst_CrashReportSharing::aHistoryFailureOffersTheReportAgain()
{
    writeReport(QStringLiteral("Verrow-1.json"), taggedReport(QStringLiteral("first")));
    auto composer = SupportMailComposer::create_null(true);
    SupportMailComposer *mail = composer.get();
    const auto sharing = model(std::move(composer));
    search(*sharing);
    // Something that is not a folder now stands where the history goes.
    QFile blocker(path(QStringLiteral("CrashSharing")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TestSupport::LogCapture log;

    sharing->emailSupport();
    mail->simulate_completion(SupportMailResult::handedOff);

    QCOMPARE(sharing->state().kind, Kind::failed);
    QCOMPARE(sharing->message(), CrashReportSharing::historyFailedSentence);
    QVERIFY(sharing->canShare());
    // The staging folder stays after the handoff even though recording failed.
    QCOMPARE(stagingFolders().size(), 1);
    QCOMPARE(log.linesOf(QStringLiteral("CrashReportSharing")),
             QStringList{QStringLiteral("CrashReportSharing: Cannot record successful support email handoff")});

    // Because nothing was recorded, a next incident finds and offers the same report again once
    // the path is clear.
    QVERIFY(blocker.remove());
    const auto next = sharing->nextIncident(QDateTime::fromSecsSinceEpoch(0));
    search(*next);
    QCOMPARE(next->state().report, sharing->state().report);
}

void tst_CrashReportSharing::sharesThroughXdgEmail_data()
{
    // Exit codes 1 and 4 are both plain failures. late holds the stub's answer until release().
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("late");

    QTest::newRow("the mail program takes the draft") << 0 << false;
    QTest::newRow("xdg-email fails") << 1 << false;
    QTest::newRow("the mail program takes the draft after an hour") << 0 << true;
    QTest::newRow("xdg-email fails after an hour") << 4 << true;
}

// The user's road: the report is found, "Email Support…" runs xdg-email with the staged report attached, and the
// window shows the outcome once xdg-email has ended, however long it ran.
void tst_CrashReportSharing::sharesThroughXdgEmail()
{
    QFETCH(int, exitCode);
    QFETCH(bool, late);
    StubXdgEmail xdgEmail(exitCode, late ? StubXdgEmail::Answer::whenReleased : StubXdgEmail::Answer::atOnce);
    const QByteArray stored = taggedReport(QStringLiteral("first"));
    writeReport(QStringLiteral("Verrow-1-AAAA.json"), stored);
    // The real composer, timed by m_scheduler, so a virtual hour can pass while the stub process
    // is still running.
    const auto sharing = model(SupportMailComposer::create(*m_scheduler));
    search(*sharing);
    QSignalSpy changes(sharing.get(), &CrashReportSharing::stateChanged);

    sharing->emailSupport();
    QCOMPARE(sharing->state().kind, Kind::sharing);
    QCOMPARE(sharing->message(), CrashReportSharing::waitingForMailSentence);
    if (late) {
        // The stub is a real process, so this waits in real time for it to start.
        QTRY_VERIFY_WITH_TIMEOUT(xdgEmail.wasRun(), 10000);
        // A virtual hour with no answer must not end the wait: the state stays sharing and nothing
        // is recorded.
        m_scheduler->advanceBy(std::chrono::hours(1));
        // Delivers any queued signal before the checks, so a premature change would be seen here.
        QCoreApplication::processEvents();
        QCOMPARE(sharing->state().kind, Kind::sharing);
        QVERIFY(!sharing->canShare());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("CrashSharing"))));
        xdgEmail.release();
    }
    // Waits in real time for the state change that follows the stub's exit.
    QVERIFY(changes.wait(10000));

    const QStringList arguments = xdgEmail.arguments();
    const qsizetype attach = arguments.indexOf(QStringLiteral("--attach"));
    // Greater than 0 because other arguments come before "--attach"; the path follows it and the
    // recipient comes last.
    QVERIFY(attach > 0);
    const QString attachment = arguments.value(attach + 1);
    QCOMPARE(arguments.last(), QStringLiteral("support@harbrook.example"));
    if (exitCode == 0) {
        QCOMPARE(sharing->state().kind, Kind::draftPrepared);
        QFile staged(attachment);
        QVERIFY(staged.open(QIODevice::ReadOnly));
        // The staged attachment holds exactly the projection that the preview shows.
        QCOMPARE(QString::fromUtf8(staged.readAll()), sharing->preview());
        QVERIFY(QFileInfo::exists(path(QStringLiteral("CrashSharing/")) + digest(stored)));
    } else {
        QCOMPARE(sharing->message(),
                 QStringLiteral("A support email draft could not be prepared. Check that Mail is configured, then try "
                                "again."));
        QVERIFY(sharing->canShare());
        // On failure, the attachment and its staging folder are removed, and no history folder is
        // created.
        QVERIFY(!QFileInfo::exists(attachment));
        QVERIFY(stagingFolders().isEmpty());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("CrashSharing"))));
    }
}

QTEST_GUILESS_MAIN(tst_CrashReportSharing)
#include "tst_CrashReportSharing.moc"
