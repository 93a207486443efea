/*
 * Tests SupportMailComposer through two kinds of composer. `create_null(bool)` records drafts in a
 * tracker and lets the test finish them with simulate_completion. `create(scheduler)` runs
 * xdg-email, played here by StubXdgEmail. compose returns whether it accepted the draft; when it
 * refuses, it still calls the completion once with `failed`. Only one draft can be pending per
 * composer, and its completion fires once with the outcome. nextSession returns a fresh composer
 * that shares the service and the draft trackers. The last tests check that a mail program
 * outliving its session is reaped rather than killed, and that a missing xdg-email fails at once.
 */
#include "StubXdgEmail.h"

#include "QuilletKit/CrashReports/SupportMailComposer.h"
#include "QuilletKit/CrashReports/SystemCrashWriterKernel.h"

#include "Support/VirtualScheduler.h"

#include <QtTest>

using namespace QuilletKit;

namespace {

// Collects what a completion receives.
struct Results
{
    QList<SupportMailResult> received;
    SupportMailComposer::Completion completion()
    {
        // Each call appends one result, so `received` lists outcomes in the order they were
        // delivered.
        return [this](SupportMailResult result) { received.append(result); };
    }
};

// The exit code that stands for a stand-in ended by a signal.
constexpr int killed = -1;

// Whether `pid` runs: neither gone nor ended and waiting to be reaped.
bool runs(pid_t pid)
{
    // Signal 0 checks that the pid exists without sending anything. A zombie still passes that
    // check, so isZombie is needed to exclude it.
    return ::kill(pid, 0) == 0 && !SystemCrashWriterKernel::isZombie(pid);
}

} // namespace

class tst_SupportMailComposer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesWithoutAService();
    void handsOverOneDraftAtATime();
    void nextSessionSharesTrackersAndService();
    void runsXdgEmail_data();
    void runsXdgEmail();
    void aMailProgramLeftRunningIsReapedWhenItEnds();
    void cannotPerformWithoutXdgEmail();
};

void tst_SupportMailComposer::refusesWithoutAService()
{
    // One composer is a null composer built with `false` and the other has no service at all; both
    // must refuse the same way.
    std::unique_ptr<SupportMailComposer> composers[] = {SupportMailComposer::create_null(false),
                                                        std::make_unique<SupportMailComposer>(nullptr)};
    for (const auto &composer : composers) {
        const auto tracker = composer->track_drafts();
        Results results;

        // The refusal shows up in two places: a false return, and a `failed` completion delivered
        // before compose returns. No draft is recorded.
        QVERIFY(!composer->compose(QStringLiteral("/tmp/report.json"), results.completion()));

        QCOMPARE(results.received, QList{SupportMailResult::failed});
        QVERIFY(tracker->drafts.isEmpty());
        QVERIFY(!composer->isBusy());
    }
}

void tst_SupportMailComposer::handsOverOneDraftAtATime()
{
    const auto composer = SupportMailComposer::create_null(true);
    const auto tracker = composer->track_drafts();
    Results first;
    Results second;
    bool delegateClearedFirst = false;

    QVERIFY(composer->compose(QStringLiteral("/tmp/a/Verrow-crash.json"), [&](SupportMailResult result) {
        // This is checked inside the completion, which shows the service's delegate is already
        // cleared by the time the result is delivered.
        delegateClearedFirst = composer->service()->delegate() == nullptr;
        first.received.append(result);
    }));
    // While the first draft is pending, a second compose is refused with an immediate `failed`,
    // and its draft never reaches the tracker.
    QVERIFY(!composer->compose(QStringLiteral("/tmp/b/Verrow-crash.json"), second.completion()));

    const SupportMailDraft expected{
        QStringList{QStringLiteral("support@harbrook.example")}, QStringLiteral("Verrow crash report"),
        QStringLiteral("You can add any details here:\n\n\n\n"), QStringLiteral("/tmp/a/Verrow-crash.json")};
    QCOMPARE(tracker->drafts, QList{expected});
    QVERIFY(first.received.isEmpty());
    QCOMPARE(second.received, QList{SupportMailResult::failed});

    composer->simulate_completion(SupportMailResult::handedOff);
    QCOMPARE(first.received, QList{SupportMailResult::handedOff});
    QVERIFY(delegateClearedFirst);

    // Finished: it takes a new draft, and a completion with nothing pending changes nothing.
    QVERIFY(composer->compose(QStringLiteral("/tmp/c/Verrow-crash.json"), second.completion()));
    // The first call finishes draft c with `failed`. The second finds nothing pending and is
    // ignored. So `second` holds its earlier refusal plus this `failed`, and the tracker holds
    // drafts a and c.
    composer->simulate_completion(SupportMailResult::failed);
    composer->simulate_completion(SupportMailResult::handedOff);
    QCOMPARE(second.received, (QList{SupportMailResult::failed, SupportMailResult::failed}));
    QCOMPARE(tracker->drafts.size(), 2);
}

void tst_SupportMailComposer::nextSessionSharesTrackersAndService()
{
    const auto composer = SupportMailComposer::create_null(true);
    const auto tracker = composer->track_drafts();
    Results results;
    QVERIFY(composer->compose(QStringLiteral("/tmp/a/Verrow-crash.json"), results.completion()));

    // The template is still busy; the next incident's composer is not.
    const auto next = composer->nextSession();
    QCOMPARE(next->service(), composer->service());
    QVERIFY(next->compose(QStringLiteral("/tmp/b/Verrow-crash.json"), results.completion()));

    QCOMPARE(tracker->drafts.size(), 2);
    QCOMPARE(tracker->drafts.last().attachment, QStringLiteral("/tmp/b/Verrow-crash.json"));
    // A composer without a service produces a next session that has none either.
    QVERIFY(!std::make_unique<SupportMailComposer>(nullptr)->nextSession()->service());
}

void tst_SupportMailComposer::runsXdgEmail_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("late");
    QTest::addColumn<SupportMailResult>("expected");

    QTest::newRow("exit 0: handed off") << 0 << false << SupportMailResult::handedOff;
    QTest::newRow("exit 1: failed") << 1 << false << SupportMailResult::failed;
    QTest::newRow("exit 0 after an hour: handed off") << 0 << true << SupportMailResult::handedOff;
    QTest::newRow("exit 4 after an hour: failed") << 4 << true << SupportMailResult::failed;
    QTest::newRow("killed after an hour: failed") << killed << true << SupportMailResult::failed;
}

// The real road: `xdg-email` runs with the draft as separate arguments, and only its end decides, however long it
// runs first.
void tst_SupportMailComposer::runsXdgEmail()
{
    QFETCH(int, exitCode);
    QFETCH(bool, late);
    QFETCH(SupportMailResult, expected);
    // For the late rows the stub holds its answer until the test releases it or ends it.
    StubXdgEmail xdgEmail(exitCode, late ? StubXdgEmail::Answer::whenReleased : StubXdgEmail::Answer::atOnce);
    // A name a shell would misread stays one argument.
    const QString attachment = QStringLiteral("/tmp/it's $(here)/Verrow-crash.json");
    TestSupport::VirtualScheduler scheduler;
    const auto composer = SupportMailComposer::create(scheduler);
    Results results;

    QVERIFY(composer->compose(attachment, results.completion()));
    if (late) {
        QTRY_VERIFY_WITH_TIMEOUT(xdgEmail.wasRun(), 10000);
        // An hour of virtual time passing does not finish the session: there is still no result
        // and the composer is still busy.
        scheduler.advanceBy(std::chrono::hours(1));
        QCoreApplication::processEvents();
        QVERIFY(results.received.isEmpty());
        QVERIFY(composer->isBusy());
        if (exitCode == killed) {
            xdgEmail.end();
        } else {
            xdgEmail.release();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(results.received.size(), 1, 10000);

    QCOMPARE(results.received.first(), expected);
    // The recipient comes last, after the subject, the body and the attachment options.
    QCOMPARE(xdgEmail.arguments(),
             (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Verrow crash report"),
                          QStringLiteral("--body"), QStringLiteral("You can add any details here:\n\n\n\n"),
                          QStringLiteral("--attach"), attachment, QStringLiteral("support@harbrook.example")}));
    QVERIFY(!composer->isBusy());
}

// A mail program still running when its session is gone is neither killed nor left a zombie once it ends: the
// service the session was made from reaps it. The session's completion hears nothing of it.
void tst_SupportMailComposer::aMailProgramLeftRunningIsReapedWhenItEnds()
{
    StubXdgEmail xdgEmail(0, StubXdgEmail::Answer::whenReleased);
    TestSupport::VirtualScheduler scheduler;
    const auto composer = SupportMailComposer::create(scheduler);
    auto session = composer->nextSession();
    Results results;
    QVERIFY(session->compose(QStringLiteral("/tmp/a/Verrow-crash.json"), results.completion()));
    QTRY_VERIFY_WITH_TIMEOUT(xdgEmail.wasRun(), 10000);
    const pid_t pid = xdgEmail.pid();
    scheduler.advanceBy(std::chrono::hours(1));

    // Dropping the session does not kill the program; runs() confirms it is still alive and not a
    // zombie.
    session.reset();
    QVERIFY(runs(pid));

    // A zombie would keep its entry.
    xdgEmail.release();
    // The /proc entry disappears only once the process is reaped, so its absence shows the service
    // waited on the program.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)), 10000);
    QCoreApplication::processEvents();
    // processEvents lets any queued delivery run before the test asserts that the completion
    // received nothing.
    QVERIFY(results.received.isEmpty());
}

void tst_SupportMailComposer::cannotPerformWithoutXdgEmail()
{
    StubXdgEmail xdgEmail(0);
    // With xdg-email hidden, compose fails before returning and the stub is never run.
    xdgEmail.hide();
    TestSupport::VirtualScheduler scheduler;
    const auto composer = SupportMailComposer::create(scheduler);
    Results results;

    QVERIFY(!composer->compose(QStringLiteral("/tmp/a/Verrow-crash.json"), results.completion()));

    QCOMPARE(results.received, QList{SupportMailResult::failed});
    QVERIFY(!xdgEmail.wasRun());
}

QTEST_GUILESS_MAIN(tst_SupportMailComposer)
#include "tst_SupportMailComposer.moc"
