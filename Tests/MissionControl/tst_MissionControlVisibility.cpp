/*
 * Tests two pieces: the observer that turns Mission Control visibility readings into open and
 * close transitions, and the monitor that turns workspace launch notifications into Mission
 * Control signals. A ScriptedProbe answers each reading after a scripted delay on a
 * VirtualScheduler, so a test controls when answers arrive by advancing virtual time. The closing
 * rule is checked through observe() directly: opening is reported at once, while closing needs a
 * run of hidden readings. The monitor tests feed launches through a null monitor, a stubbed
 * notification API (from this thread or another) or a simulated desktop. Each then runs the
 * scheduler's pending turns before checking the handler, because signals are never delivered
 * inside the launch call.
 */
#include "QuilletKit/MissionControl/MissionControlStateObserver.h"
#include "QuilletKit/MissionControl/WorkspaceMissionControlSignalMonitor.h"
#include "QuilletKit/System/SystemWorkspaceLaunchNotificationAPI.h"

#include "PlatformHost/SimulatedDesktop.h"
#include "Support/VirtualScheduler.h"

#include <QThread>
#include <QtTest>

using namespace QuilletKit;
using namespace std::chrono_literals;

class tst_MissionControlVisibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingNeedsHiddenReadingsInARow_data();
    void closingNeedsHiddenReadingsInARow();
    void transitionsFollowProbeAnswersInArrivalOrder();
    void launcherLaunchesBecomeSignals_data();
    void launcherLaunchesBecomeSignals();
    void stopSilencesSignalsAlreadyOnTheirWay();
    void restartKeepsOneRegistrationWithTheNewHandler();
    void launchFromAnotherThreadArrivesOnTheMainThread();
    void workspaceNotificationsOfTheWrongShapeAreIgnored_data();
    void workspaceNotificationsOfTheWrongShapeAreIgnored();
};

namespace {

constexpr auto visible = MissionControlVisibility::visible;
constexpr auto hidden = MissionControlVisibility::hidden;

// Turns an optional transition into text so that a whole sequence compares as one QStringList;
// "none" marks a reading that reported no transition.
QString text(std::optional<MissionControlVisibility> value)
{
    if (!value) {
        return QStringLiteral("none");
    }
    return *value == visible ? QStringLiteral("visible") : QStringLiteral("hidden");
}

// Answers each reading with the next scripted value after a scripted number of scheduler milliseconds.
class ScriptedProbe final : public MissionControlVisibilityProbe
{
public:
    // The scheduler is held by reference, so it must outlive the probe and every answer the probe
    // has scheduled.
    explicit ScriptedProbe(TestSupport::VirtualScheduler &scheduler)
        : m_scheduler(scheduler)
    {}

    // Answers are consumed first in, first out, one per reading. The default 1ms latency matches
    // the advanceBy(1ms) steps the tests use.
    void answerNext(MissionControlVisibility visibility, Concurrency::Duration latency = 1ms)
    {
        m_script.append({visibility, latency});
    }
    int readingCount() const { return m_readings; }

    // A test must queue an answer before each reading. The count goes up as soon as the reading is
    // asked, so readingCount() also includes answers that are later dropped.
    void currentVisibility(std::function<void(MissionControlVisibility)> completion) override
    {
        const auto [visibility, latency] = m_script.takeFirst();
        ++m_readings;
        // The completion runs only when the scheduler is advanced past the latency, never inside
        // this call.
        m_scheduler.after(latency, [completion, visibility] { completion(visibility); });
    }

private:
    TestSupport::VirtualScheduler &m_scheduler;
    QList<std::pair<MissionControlVisibility, Concurrency::Duration>> m_script;
    int m_readings = 0;
};

// Wraps an optional bundle identifier; the tests use nullopt and an empty string as separate
// cases.
WorkspaceLaunchedApplication launched(std::optional<QString> bundleIdentifier)
{
    return {std::move(bundleIdentifier)};
}

} // namespace

void tst_MissionControlVisibility::closingNeedsHiddenReadingsInARow_data()
{
    // The hidden-reading count passed to the observer, followed by the readings fed in order and
    // the result expected after each one.
    QTest::addColumn<int>("required");
    QTest::addColumn<QList<MissionControlVisibility>>("readings");
    QTest::addColumn<QStringList>("reported");

    // With no earlier state, a first hidden reading is reported at once, whatever the required
    // count.
    QTest::newRow("first reading hidden is reported at once")
        << 2 << QList{hidden} << QStringList{QStringLiteral("hidden")};
    // Trace with two needed: visible gives visible; the first hidden gives none (1 of 2); the
    // second gives hidden; a third gives none because the state is already hidden.
    QTest::newRow("two needed: second hidden in a row closes, a third reports nothing")
        << 2 << QList{visible, hidden, hidden, hidden}
        << QStringList{QStringLiteral("visible"), QStringLiteral("none"), QStringLiteral("hidden"),
                       QStringLiteral("none")};
    QTest::newRow("two needed: a visible reading in between starts the count again")
        << 2 << QList{visible, hidden, visible, hidden, hidden}
        << QStringList{QStringLiteral("visible"), QStringLiteral("none"), QStringLiteral("none"),
                       QStringLiteral("none"), QStringLiteral("hidden")};
    QTest::newRow("one needed: a single hidden reading closes")
        << 1 << QList{visible, hidden} << QStringList{QStringLiteral("visible"), QStringLiteral("hidden")};
    // Counts below one are raised to one, as the check after the observer is built confirms.
    QTest::newRow("zero counts as one") << 0 << QList{visible, hidden}
                                        << QStringList{QStringLiteral("visible"), QStringLiteral("hidden")};
    QTest::newRow("a negative count counts as one")
        << -4 << QList{visible, hidden} << QStringList{QStringLiteral("visible"), QStringLiteral("hidden")};
    QTest::newRow("opening is reported at the first visible reading whatever the count")
        << 3 << QList{hidden, visible, visible}
        << QStringList{QStringLiteral("hidden"), QStringLiteral("visible"), QStringLiteral("none")};
    // With three needed, the visible in the middle reports the opening and resets the run, so the
    // second close again needs three hidden readings; the fourth hidden then reports nothing.
    QTest::newRow("three needed: closes after another full run of hidden readings")
        << 3 << QList{visible, hidden, hidden, hidden, visible, hidden, hidden, hidden, hidden}
        << QStringList{QStringLiteral("visible"), QStringLiteral("none"),    QStringLiteral("none"),
                       QStringLiteral("hidden"),  QStringLiteral("visible"), QStringLiteral("none"),
                       QStringLiteral("none"),    QStringLiteral("hidden"),  QStringLiteral("none")};
}

void tst_MissionControlVisibility::closingNeedsHiddenReadingsInARow()
{
    QFETCH(int, required);
    QFETCH(QList<MissionControlVisibility>, readings);
    QFETCH(QStringList, reported);

    TestSupport::VirtualScheduler scheduler;
    // The probe is never asked here: readings go straight to observe(), so no scheduler time has
    // to pass.
    MissionControlStateObserver observer(std::make_shared<ScriptedProbe>(scheduler), required);
    QVERIFY(observer.requiredHiddenConfirmationCount() >= 1);

    QStringList actual;
    for (const MissionControlVisibility reading : std::as_const(readings)) {
        actual.append(text(observer.observe(reading)));
    }
    QCOMPARE(actual, reported);
}

void tst_MissionControlVisibility::transitionsFollowProbeAnswersInArrivalOrder()
{
    TestSupport::VirtualScheduler scheduler;
    auto probe = std::make_shared<ScriptedProbe>(scheduler);
    auto observer = std::make_unique<MissionControlStateObserver>(probe, 2);
    QStringList reported;
    const auto record = [&reported](std::optional<MissionControlVisibility> transition) {
        reported.append(text(transition));
    };

    probe->answerNext(visible);
    // nextTransition() asks the probe and hands the transition for that reading to the callback
    // once the answer arrives.
    observer->nextTransition(record);
    QVERIFY2(reported.isEmpty(), "the probe answers on a later turn");
    scheduler.advanceBy(1ms);
    QCOMPARE(reported, QStringList{QStringLiteral("visible")});

    // currentVisibility() only reads: the hidden answer does not count towards closing.
    probe->answerNext(hidden);
    std::optional<MissionControlVisibility> peeked;
    observer->currentVisibility([&peeked](MissionControlVisibility value) { peeked = value; });
    scheduler.advanceBy(1ms);
    QCOMPARE(peeked, std::optional(hidden));

    // Two readings overlap; the slower one, asked first, is applied second.
    probe->answerNext(hidden, 5ms);
    probe->answerNext(hidden, 2ms);
    observer->nextTransition(record);
    observer->nextTransition(record);
    scheduler.advanceBy(10ms);
    QCOMPARE(reported, (QStringList{QStringLiteral("visible"), QStringLiteral("none"), QStringLiteral("hidden")}));

    // A reading that returns after the observer is gone is dropped.
    probe->answerNext(visible);
    observer->nextTransition(record);
    // The answer is still pending when the observer is destroyed; its completion must not reach
    // the record callback afterwards.
    observer.reset();
    scheduler.advanceBy(1ms);
    QCOMPARE(reported.size(), 3);
    // Five readings were asked: the opening, the peek, the two overlapping ones and the dropped
    // one.
    QCOMPARE(probe->readingCount(), 5);
}

void tst_MissionControlVisibility::launcherLaunchesBecomeSignals_data()
{
    QTest::addColumn<QList<std::optional<WorkspaceLaunchedApplication>>>("launches");
    QTest::addColumn<int>("signals");

    using Launches = QList<std::optional<WorkspaceLaunchedApplication>>;
    // Only this exact identifier counts; the next row shows that a different letter case or an
    // added suffix is not matched.
    const auto launcher = launched(QStringLiteral("com.apple.exposelauncher"));
    QTest::newRow("each launcher launch is its own signal") << Launches{launcher, launcher} << 2;
    QTest::newRow("other applications are ignored")
        << Launches{launched(QStringLiteral("com.apple.dock")), launched(QStringLiteral("com.apple.Exposelauncher")),
                    launched(QStringLiteral("com.apple.exposelauncher.helper"))}
        << 0;
    // No launch at all, a launch without an identifier, and one with an empty identifier.
    QTest::newRow("launches without a usable application are ignored")
        << Launches{std::nullopt, launched(std::nullopt), launched(QString())} << 0;
}

void tst_MissionControlVisibility::launcherLaunchesBecomeSignals()
{
    QFETCH(QList<std::optional<WorkspaceLaunchedApplication>>, launches);
    QFETCH(int, signals);

    TestSupport::VirtualScheduler scheduler;
    // A monitor with no real workspace behind it; simulate_launch() feeds launches to it directly.
    const auto monitor = WorkspaceMissionControlSignalMonitor::create_null(scheduler);
    QStringList sources;
    monitor->start([&sources](const QString &source) { sources.append(source); });

    for (const auto &launch : std::as_const(launches)) {
        monitor->simulate_launch(launch);
    }
    QVERIFY2(sources.isEmpty(), "signals arrive on a turn of their own");
    scheduler.runPending();
    // Each accepted launch yields one handler call with this source string; QStringList(n, s)
    // holds n copies, and is empty when n is 0.
    QCOMPARE(sources, QStringList(signals, QStringLiteral("workspace-launch-mission-control")));
}

void tst_MissionControlVisibility::stopSilencesSignalsAlreadyOnTheirWay()
{
    TestSupport::VirtualScheduler scheduler;
    const auto workspace = std::make_shared<StubbedWorkspaceLaunchNotificationAPI>();
    auto monitor = std::make_unique<WorkspaceMissionControlSignalMonitor>(workspace, scheduler);
    int signalCount = 0;
    monitor->start([&signalCount](const QString &) { ++signalCount; });

    // The launch is only queued on the scheduler at this point, so stop() comes before its
    // delivery.
    workspace->simulate_launch(launched(WorkspaceMissionControlSignalMonitor::launcherBundleIdentifier()));
    // stop() both removes the workspace registration and silences the delivery already queued, as
    // runPending() then shows.
    monitor->stop();
    QVERIFY(!monitor->isStarted());
    QCOMPARE(workspace->observerCount(), 0);
    scheduler.runPending();
    QCOMPARE(signalCount, 0);

    // Nor does a monitor that was dropped deliver, and dropping it removes its registration.
    monitor->start([&signalCount](const QString &) { ++signalCount; });
    workspace->simulate_launch(launched(WorkspaceMissionControlSignalMonitor::launcherBundleIdentifier()));
    // Destroying a started monitor behaves like stop(): the registration goes, and the queued
    // launch never reaches the handler.
    monitor.reset();
    QCOMPARE(workspace->observerCount(), 0);
    scheduler.runPending();
    QCOMPARE(signalCount, 0);
}

void tst_MissionControlVisibility::restartKeepsOneRegistrationWithTheNewHandler()
{
    TestSupport::VirtualScheduler scheduler;
    const auto workspace = std::make_shared<StubbedWorkspaceLaunchNotificationAPI>();
    WorkspaceMissionControlSignalMonitor monitor(workspace, scheduler);
    QStringList received;
    monitor.start([&received](const QString &) { received.append(QStringLiteral("first")); });
    // A second start() replaces the handler rather than adding a second registration, so one
    // launch reaches only the newer handler.
    monitor.start([&received](const QString &) { received.append(QStringLiteral("second")); });
    QCOMPARE(workspace->observerCount(), 1);

    workspace->simulate_launch(launched(WorkspaceMissionControlSignalMonitor::launcherBundleIdentifier()));
    scheduler.runPending();
    QCOMPARE(received, QStringList{QStringLiteral("second")});
}

void tst_MissionControlVisibility::launchFromAnotherThreadArrivesOnTheMainThread()
{
    TestSupport::VirtualScheduler scheduler;
    const auto workspace = std::make_shared<StubbedWorkspaceLaunchNotificationAPI>();
    WorkspaceMissionControlSignalMonitor monitor(workspace, scheduler);
    QThread *handlerThread = nullptr;
    monitor.start([&handlerThread](const QString &) { handlerThread = QThread::currentThread(); });

    // The launch is posted from a worker thread; the monitor has to move it to its own thread
    // before the handler may run.
    std::unique_ptr<QThread> poster(QThread::create([workspace] {
        workspace->simulate_launch(launched(WorkspaceMissionControlSignalMonitor::launcherBundleIdentifier()));
    }));
    poster->start();
    // Waits up to five seconds; the test fails if the worker has not finished by then.
    QVERIFY(poster->wait(5000));

    // The hop to the main thread is a queued call; the signal then takes its scheduler turn.
    QCoreApplication::sendPostedEvents();
    scheduler.runPending();
    // The handler ran on the test's main thread, not on the worker that posted the launch.
    QCOMPARE(handlerThread, QThread::currentThread());
}

void tst_MissionControlVisibility::workspaceNotificationsOfTheWrongShapeAreIgnored_data()
{
    using PlatformHost::Notification;
    using PlatformHost::RunningApplication;
    using PlatformHost::Value;
    using PlatformHost::ValueMap;
    using PlatformHost::Workspace;
    // Each row acts on a simulated desktop and states how many signals should follow.
    QTest::addColumn<std::function<void(PlatformHost::SimulatedDesktop &)>>("act");
    QTest::addColumn<int>("signals");

    // The only row that expects a signal.
    QTest::newRow("opening Mission Control launches its launcher")
        << std::function([](PlatformHost::SimulatedDesktop &desktop) { desktop.openMissionControl(); }) << 1;
    QTest::newRow("another application") << std::function([](PlatformHost::SimulatedDesktop &desktop) {
        desktop.launchApplication({0, QStringLiteral("org.example.editor"), QStringLiteral("Editor")});
    }) << 0;
    QTest::newRow("no user information") << std::function([](PlatformHost::SimulatedDesktop &desktop) {
        desktop.workspace().notificationCenter().post(
            Notification{Workspace::didLaunchApplicationNotification(), std::nullopt});
    }) << 0;
    QTest::newRow("no application") << std::function([](PlatformHost::SimulatedDesktop &desktop) {
        desktop.workspace().notificationCenter().post(
            Notification{Workspace::didLaunchApplicationNotification(), ValueMap{}});
    }) << 0;
    // The application key holds a bare identifier value rather than a running application, so the
    // notification does not have the expected shape.
    QTest::newRow("the launcher's identifier in place of an application")
        << std::function([](PlatformHost::SimulatedDesktop &desktop) {
               desktop.workspace().notificationCenter().post(
                   Notification{Workspace::didLaunchApplicationNotification(),
                                ValueMap{{Workspace::applicationKey(),
                                          Value(PlatformHost::missionControlLauncherBundleIdentifier())}}});
           })
        << 0;
    // A running application is present, but it has no bundle identifier to match.
    QTest::newRow("an application without bundle identifier")
        << std::function([](PlatformHost::SimulatedDesktop &desktop) {
               desktop.workspace().notificationCenter().post(
                   Workspace::launchNotification(RunningApplication{77, std::nullopt, QStringLiteral("script")}));
           })
        << 0;
}

void tst_MissionControlVisibility::workspaceNotificationsOfTheWrongShapeAreIgnored()
{
    QFETCH(std::function<void(PlatformHost::SimulatedDesktop &)>, act);
    QFETCH(int, signals);

    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate());
    TestSupport::VirtualScheduler scheduler;
    // The system notification adapter reads raw notifications from the simulated workspace, so
    // this test covers notification parsing, which the stubbed API tests do not reach.
    WorkspaceMissionControlSignalMonitor monitor(
        std::make_shared<SystemWorkspaceLaunchNotificationAPI>(desktop.workspace()), scheduler);
    int signalCount = 0;
    monitor.start([&signalCount](const QString &) { ++signalCount; });

    act(desktop);
    scheduler.runPending();
    QCOMPARE(signalCount, signals);
}

// Runs the tests under a QCoreApplication, whose posted-event queue is what sendPostedEvents()
// drains.
QTEST_GUILESS_MAIN(tst_MissionControlVisibility)
#include "tst_MissionControlVisibility.moc"
