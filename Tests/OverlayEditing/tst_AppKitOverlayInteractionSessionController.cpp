/*
 * Exercises the overlay interaction session controller against stubbed Dock, system, Quartz and
 * Mission Control repair interfaces. A virtual scheduler means retries and deferred key deliveries
 * happen only when a test advances or drains it. Each test starts from a controller built by
 * makeController, begins a session with the recording Delegate and drives the stubs' simulate_
 * hooks. It then checks three channels: the lines the Delegate received, the trace lines passed to
 * the logger lambda, and the counters of the output tracker. The controller is bound to the
 * scheduler and may hold the Delegate pointer, so cleanup destroys it first.
 */
#include "QuilletKit/Overlay/Editing/AppKitOverlayInteractionSessionController.h"

#include "Support/LogCapture.h"
#include "Support/VirtualScheduler.h"

#include <QtTest>

using namespace QuilletKit;
using namespace std::chrono_literals;
using Controller = AppKitOverlayInteractionSessionController;

namespace {

// The edit session's side: records what reaches it and swallows local keys while told to.
class Delegate final
    : public QObject
    , public OverlayInteractionSessionDelegate
{
public:
    // Records a plain marker so a focus loss can be compared, in order, with key reports in the
    // same list.
    void overlayInteractionSessionDidLoseFocus() override { received.append(QStringLiteral("focus-lost")); }
    bool overlayInteractionSessionDidReceiveInput(OverlayInputEventSource source, const QString &chars, quint16 keyCode,
                                                  OverlayKeyModifiers modifiers) override
    {
        // Produces lines such as "local 'W' 13" or "quartz 'W' 13". chars is appended as given, so
        // the expected rows show the controller's own rendering: "\\r" for Return and "nil" for a
        // key without characters.
        QString line =
            (source == OverlayInputEventSource::local ? QStringLiteral("local '") : QStringLiteral("quartz '")) +
            chars + QStringLiteral("' ") + QString::number(keyCode);
        // Only the command modifier is written out; any other modifier leaves the line unchanged,
        // so the expectations can test command alone.
        if (modifiers.testFlag(OverlayKeyModifier::command)) {
            line += QStringLiteral(" command");
        }
        received.append(line);
        // The return value is the delegate's claim on the key: keysArriveFromBothSources expects
        // simulate_localKeyDown to report the key as passed on exactly when this is false.
        return swallowLocal;
    }

    QStringList received;
    // Off by default, so local keys pass on unless a test sets it.
    bool swallowLocal = false;
};

// The code is qint64 so rows can hand the key tap a value past 16 bits, such as 65536, which the
// controller must ignore.
QuartzEvent keyDown(const QString &text, qint64 code, quint64 flags = 0)
{
    QuartzEvent event;
    event.type = QuartzEventType::keyDown;
    event.unicodeString = text;
    event.keyCode = code;
    event.flags = flags;
    return event;
}

} // namespace

// Needed for QTest::addColumn and QFETCH to carry these types through the data-driven tests.
Q_DECLARE_METATYPE(QuartzEvent)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(QList<MissionControlClickRepair::Activation>)

class tst_AppKitOverlayInteractionSessionController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void restoreRetriesWhileTheApplicationStaysActive_data();
    void restoreRetriesWhileTheApplicationStaysActive();
    void aResignationWithoutRestoreIsAFocusLoss();
    void aNewRestoreSupersedesTheOneRetrying();
    void endingTheSessionStopsARestore();
    void dockItemRepairsArePressedWhenTheSessionEnds_data();
    void dockItemRepairsArePressedWhenTheSessionEnds();
    void aRepairClickThatCannotBePostedStillPutsThePointerBack();
    void keysArriveFromBothSources_data();
    void keysArriveFromBothSources();
    void withoutAKeyTapTheLocalMonitorCarriesOn();
    void eachSessionBuildsAFreshCaptureAndTheEndRemovesIt();
    void focusingActivatesTheApplicationEvenWhenActive();
    void typedCharactersReachOnlyTheInjectedLogger();

private:
    // The defaults give a Dock that accepts activation and a repair click that posts; tests
    // rebuild with other answers where they need them.
    void makeController(std::optional<bool> dockAnswer = true, bool repairClickAccepted = true);

    // Owned here and handed to the controller by reference, so it must outlive m_controller.
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    // Shared with the controller through SystemInterfaces, so the test configures and inspects the
    // very instances the controller calls.
    std::shared_ptr<StubbedDockActivationAPI> m_dock;
    std::shared_ptr<StubbedOverlayInteractionSystemAPI> m_system;
    std::shared_ptr<StubbedOverlayInteractionQuartzAPI> m_quartz;
    std::shared_ptr<StubbedMissionControlRepairAPI> m_repair;
    std::unique_ptr<Delegate> m_delegate;
    // Every line the controller passes to the injected logger, in order; init clears it so each
    // test sees only its own lines.
    QStringList m_trace;
    std::unique_ptr<Controller> m_controller;
    // Obtained from the controller after construction; tests read its counters and recorded
    // locations.
    std::shared_ptr<const OverlayInteractionOutputTracker> m_output;
};

void tst_AppKitOverlayInteractionSessionController::init()
{
    // The scheduler must exist before makeController, since the controller is bound to it.
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_delegate = std::make_unique<Delegate>();
    m_trace.clear();
    makeController();
}

void tst_AppKitOverlayInteractionSessionController::makeController(std::optional<bool> dockAnswer,
                                                                   bool repairClickAccepted)
{
    // Destroying the previous controller before building new stubs keeps only one controller
    // attached to the scheduler when a test calls makeController again.
    m_controller.reset();
    m_dock = std::make_shared<StubbedDockActivationAPI>(dockAnswer);
    m_system = std::make_shared<StubbedOverlayInteractionSystemAPI>();
    m_quartz = std::make_shared<StubbedOverlayInteractionQuartzAPI>();
    // Only the middle flag varies, carrying whether a repair click can be posted; the other two
    // stay true in every test.
    m_repair = std::make_shared<StubbedMissionControlRepairAPI>(true, repairClickAccepted, true);
    m_controller = std::make_unique<Controller>(Controller::SystemInterfaces{m_dock, m_system, m_quartz, m_repair},
                                                *m_scheduler, [this](const QString &line) { m_trace.append(line); });
    m_output = m_controller->track_interactionOutput();
}

void tst_AppKitOverlayInteractionSessionController::cleanup()
{
    // The controller goes first, since it refers to the scheduler and may still hold the Delegate
    // pointer.
    m_controller.reset();
    m_delegate.reset();
    m_scheduler.reset();
}

void tst_AppKitOverlayInteractionSessionController::restoreRetriesWhileTheApplicationStaysActive_data()
{
    QTest::addColumn<std::optional<bool>>("dockAnswer");
    QTest::addColumn<bool>("applicationActive");
    // 0: the application never resigns; n: it resigns as the Dock takes the n-th activation.
    QTest::addColumn<int>("resignsAtActivation");
    QTest::addColumn<QList<int>>("activationTimes");

    // Times are milliseconds from the restore call. An application that stays active gets five
    // attempts 50 ms apart; resigning at the n-th attempt stops the retries there, so the third
    // row ends at 100 ms.
    QTest::newRow("the application stays active: five activations 50 ms apart")
        << std::optional<bool>(true) << true << 0 << QList<int>{0, 50, 100, 150, 200};
    QTest::newRow("the application resigns at the first activation")
        << std::optional<bool>(true) << true << 1 << QList<int>{0};
    QTest::newRow("the application resigns at the third activation")
        << std::optional<bool>(true) << true << 3 << QList<int>{0, 50, 100};
    // A refusing Dock, a missing Dock and an application that was not active each leave a single
    // attempt at 0 ms.
    QTest::newRow("the Dock refuses: no retry") << std::optional<bool>(false) << true << 0 << QList<int>{0};
    QTest::newRow("no Dock running: one attempt") << std::optional<bool>() << true << 0 << QList<int>{0};
    QTest::newRow("the application was not active") << std::optional<bool>(true) << false << 0 << QList<int>{0};
}

void tst_AppKitOverlayInteractionSessionController::restoreRetriesWhileTheApplicationStaysActive()
{
    QFETCH(std::optional<bool>, dockAnswer);
    QFETCH(bool, applicationActive);
    QFETCH(int, resignsAtActivation);
    QFETCH(QList<int>, activationTimes);

    // Rebuilds the controller with this row's Dock answer.
    makeController(dockAnswer);
    m_system->applicationActive = applicationActive;
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    // Time is measured from after the begin, so the first attempt reads 0.
    const auto start = m_scheduler->now();
    QList<int> times;
    // Runs on each activation. times already holds at least one entry when it is compared, so a
    // resignsAtActivation of 0 never triggers the resignation.
    m_dock->onActivate = [&] {
        times.append(int(std::chrono::duration_cast<std::chrono::milliseconds>(m_scheduler->now() - start).count()));
        if (times.size() == resignsAtActivation) {
            m_system->simulate_applicationActive(false);
        }
    };

    m_controller->restoreMissionControlInteraction();
    // Two seconds is well past the fifth attempt at 200 ms, so any further retry would show up in
    // times.
    m_scheduler->advanceBy(2s);

    QCOMPARE(times, activationTimes);
    // Resigning while the hand-back runs is the hand-back itself.
    QVERIFY(m_delegate->received.isEmpty());
    // The attempt is over: a later resignation is a lost focus again.
    m_system->applicationActive = true;
    // Reset to active first so the simulated resignation is a real change of state; it must now
    // reach the Delegate as one focus loss.
    m_system->simulate_applicationActive(false);
    QCOMPARE(m_delegate->received, QStringList{QStringLiteral("focus-lost")});
    // One restore call counts once, however many activations it took.
    QCOMPARE(m_output->restoreCount, 1);
}

void tst_AppKitOverlayInteractionSessionController::aResignationWithoutRestoreIsAFocusLoss()
{
    m_system->applicationActive = true;
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    m_system->simulate_applicationActive(false);
    QCOMPARE(m_delegate->received, QStringList{QStringLiteral("focus-lost")});
    // The trace records the state after the resignation: appActive=false, with neither a key
    // window nor a main window.
    QVERIFY(m_trace.contains(
        QStringLiteral("[session] app-resigned-active state=appActive=false keyWindow=nil mainWindow=nil")));
}

void tst_AppKitOverlayInteractionSessionController::aNewRestoreSupersedesTheOneRetrying()
{
    m_system->applicationActive = true;
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    m_controller->restoreMissionControlInteraction();
    // After 60 ms the first restore has made its attempts at 0 and 50 ms.
    m_scheduler->advanceBy(60ms);
    QCOMPARE(m_dock->activations, 2);

    m_controller->restoreMissionControlInteraction();
    m_scheduler->advanceBy(2s);
    // The first stopped at its next attempt; the second ran its own five.
    QCOMPARE(m_dock->activations, 2 + 5);
    // Collects the third space-separated word of each trace line carrying an attempt number; the
    // numbering restarts at 1 for the second restore.
    QStringList attempts;
    for (const QString &line : std::as_const(m_trace)) {
        if (line.contains(QLatin1String("attempt="))) {
            attempts.append(line.section(QLatin1Char(' '), 2, 2));
        }
    }
    QCOMPARE(attempts,
             (QStringList{QStringLiteral("attempt=1"), QStringLiteral("attempt=2"), QStringLiteral("attempt=1"),
                          QStringLiteral("attempt=2"), QStringLiteral("attempt=3"), QStringLiteral("attempt=4"),
                          QStringLiteral("attempt=5")}));
}

void tst_AppKitOverlayInteractionSessionController::endingTheSessionStopsARestore()
{
    m_system->applicationActive = true;
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    m_controller->restoreMissionControlInteraction();
    // Ending the session right after the restore leaves only the attempt made at once; no retry
    // fires in the two seconds that follow.
    m_controller->endOverlayInteractionSession();
    m_scheduler->advanceBy(2s);
    QCOMPARE(m_dock->activations, 1);
}

void tst_AppKitOverlayInteractionSessionController::dockItemRepairsArePressedWhenTheSessionEnds_data()
{
    using Activation = MissionControlClickRepair::Activation;
    QTest::addColumn<QList<Activation>>("repairs");
    QTest::addColumn<int>("pressed");

    // The pending Dock-item target is carried across repairs: a later none clears it, and two
    // Dock-item repairs still press only once.
    QTest::newRow("a Dock-item repair is pressed once, at the end") << QList<Activation>{Activation::dockItem} << 1;
    QTest::newRow("a later repair off the Dock clears it")
        << QList<Activation>{Activation::dockItem, Activation::none} << 0;
    QTest::newRow("two Dock-item repairs press the last target once")
        << QList<Activation>{Activation::dockItem, Activation::dockItem} << 1;
    QTest::newRow("repairs off the Dock press nothing") << QList<Activation>{Activation::none} << 0;
}

void tst_AppKitOverlayInteractionSessionController::dockItemRepairsArePressedWhenTheSessionEnds()
{
    using Activation = MissionControlClickRepair::Activation;
    QFETCH(QList<Activation>, repairs);
    QFETCH(int, pressed);

    m_controller->beginOverlayInteractionSession(m_delegate.get());
    for (const Activation activation : repairs) {
        // The first point is where the pointer is put back and the second is where the desktop
        // click is posted, as the two location checks below show.
        m_controller->repairMissionControlClick({QPointF(900, 1075), QPointF(250, 95), activation});
    }
    // Nothing is pressed while the session runs; each repair posts its click and restores the
    // pointer at once.
    QCOMPARE(m_repair->activations, 0);
    QCOMPARE(m_output->postedMissionControlDesktopLocations, QList<QPointF>(repairs.size(), QPointF(250, 95)));
    QCOMPARE(m_output->restoredRepairPointerLocations, QList<QPointF>(repairs.size(), QPointF(900, 1075)));

    m_controller->endOverlayInteractionSession();
    // At most one press, made when the session ends.
    QCOMPARE(m_repair->activations, pressed);
    QCOMPARE(m_output->activatedRepairTargets.size(), pressed);
    // The delegate was dropped before the press.
    QVERIFY(!m_controller->simulate_inputEvent(OverlayInputEventSource::local, QStringLiteral("a"), 0));
    QVERIFY(m_delegate->received.isEmpty());
    // A second end finds nothing left to press.
    m_controller->endOverlayInteractionSession();
    QCOMPARE(m_repair->activations, pressed);
}

void tst_AppKitOverlayInteractionSessionController::aRepairClickThatCannotBePostedStillPutsThePointerBack()
{
    // The repair stub now refuses the click.
    makeController(true, false);
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    m_controller->repairMissionControlClick(
        {QPointF(40, 60), QPointF(250, 95), MissionControlClickRepair::Activation::none});
    // The failure is recorded and no desktop location is kept, yet the pointer is restored once
    // and the trace says posted=false.
    QCOMPARE(m_output->missionControlRepairClickResults, QList<bool>{false});
    QVERIFY(m_output->postedMissionControlDesktopLocations.isEmpty());
    QCOMPARE(m_output->repairPointerRestoreCount, 1);
    QCOMPARE(m_trace.last(), QStringLiteral("[session] mission-control-repair activation=none posted=false"));
}

void tst_AppKitOverlayInteractionSessionController::keysArriveFromBothSources_data()
{
    QTest::addColumn<std::optional<QString>>("local");
    QTest::addColumn<QuartzEvent>("tapped");
    QTest::addColumn<bool>("swallowLocal");
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<bool>("localPassed");

    // Each row gives what the local monitor reports, the key-tap event, whether the Delegate
    // swallows local keys, the expected Delegate lines in order, and whether the local key passes
    // on.
    QTest::newRow("a letter: the local report first, the key tap's on a later turn")
        << std::optional<QString>(QStringLiteral("W")) << keyDown(QStringLiteral("W"), 13) << false
        << QStringList{QStringLiteral("local 'W' 13"), QStringLiteral("quartz 'W' 13")} << true;
    QTest::newRow("a swallowed local key never reaches the application")
        << std::optional<QString>(QStringLiteral("W")) << keyDown(QStringLiteral("W"), 13) << true
        << QStringList{QStringLiteral("local 'W' 13"), QStringLiteral("quartz 'W' 13")} << false;
    QTest::newRow("Return is written as backslash-r by both")
        << std::optional<QString>(QStringLiteral("\r")) << keyDown(QStringLiteral("\r"), 36) << false
        << QStringList{QStringLiteral("local '\\r' 36"), QStringLiteral("quartz '\\r' 36")} << true;
    QTest::newRow("a key without characters is nil")
        << std::optional<QString>() << keyDown(QString(), 122) << false
        << QStringList{QStringLiteral("local 'nil' 122"), QStringLiteral("quartz 'nil' 122")} << true;
    // The local monitor reports no characters here, while the key tap's "abcdefghij" is cut to its
    // first eight units, "abcdefgh".
    QTest::newRow("the key tap reads at most eight UTF-16 units")
        << std::optional<QString>() << keyDown(QStringLiteral("abcdefghij"), 0) << false
        << QStringList{QStringLiteral("local 'nil' 0"), QStringLiteral("quartz 'abcdefgh' 0")} << true;
    QTest::newRow("modifiers come along")
        << std::optional<QString>(QStringLiteral("v")) << keyDown(QStringLiteral("v"), 9, QuartzEventFlags::command)
        << false << QStringList{QStringLiteral("local 'v' 9 command"), QStringLiteral("quartz 'v' 9 command")} << true;
    QTest::newRow("key code 65535 from the key tap is delivered")
        << std::optional<QString>(QStringLiteral("x")) << keyDown(QStringLiteral("x"), 65535) << false
        << QStringList{QStringLiteral("local 'x' 65535"), QStringLiteral("quartz 'x' 65535")} << true;
    // The local side still gets the clamped code 65535, but the tap's 65536 produces no report at
    // all.
    QTest::newRow("a key-tap code beyond 16 bits is ignored")
        << std::optional<QString>(QStringLiteral("x")) << keyDown(QStringLiteral("x"), 65536) << false
        << QStringList{QStringLiteral("local 'x' 65535")} << true;
}

void tst_AppKitOverlayInteractionSessionController::keysArriveFromBothSources()
{
    QFETCH(std::optional<QString>, local);
    QFETCH(QuartzEvent, tapped);
    QFETCH(bool, swallowLocal);
    QFETCH(QStringList, received);
    QFETCH(bool, localPassed);

    m_delegate->swallowLocal = swallowLocal;
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    // The local monitor carries a 16-bit code, so the tap's code is clamped: 65536 becomes 65535,
    // and smaller codes stay as they are.
    const quint16 localCode = quint16(std::min<qint64>(tapped.keyCode, 65535));
    const bool passed = m_system->simulate_localKeyDown({local, localCode, tapped.flags});
    // The key tap only watches: the event always goes on unchanged.
    QCOMPARE(m_quartz->simulate_event(tapped), std::optional<QuartzEvent>(tapped));
    // Before the scheduler runs, only the local report has arrived; the key tap's report is
    // delivered on a later turn.
    QCOMPARE(m_delegate->received, received.mid(0, 1));
    m_scheduler->runPending();
    QCOMPARE(m_delegate->received, received);
    QCOMPARE(passed, localPassed);
}

void tst_AppKitOverlayInteractionSessionController::withoutAKeyTapTheLocalMonitorCarriesOn()
{
    // The key-tap stub fails to create a tap, so the session must carry on with the local monitor
    // alone.
    m_quartz->creationFails = true;
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    m_scheduler->runPending();
    QVERIFY(m_trace.contains(QStringLiteral("[session] quartz-key-tap-install-failed")));
    // After the scheduler is drained, the trace also shows an ignored key with code -1, and the
    // Delegate receives nothing from it.
    QVERIFY(m_trace.contains(QStringLiteral("[session] quartz-key-ignored code=-1")));
    QVERIFY(m_delegate->received.isEmpty());

    QVERIFY(m_system->simulate_localKeyDown({QStringLiteral("a"), 0, 0}));
    QCOMPARE(m_delegate->received, QStringList{QStringLiteral("local 'a' 0")});
}

void tst_AppKitOverlayInteractionSessionController::eachSessionBuildsAFreshCaptureAndTheEndRemovesIt()
{
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    // One session installs two observers, one local monitor and one listen-only, session-level tap
    // for key-down events only.
    QCOMPARE(m_system->observerCount(), 2);
    QCOMPARE(m_system->localMonitorCount(), 1);
    QCOMPARE(m_quartz->liveTapCount(), 1);
    QCOMPARE(m_quartz->created.first().location, QuartzEventTapLocation::session);
    QCOMPARE(m_quartz->created.first().options, QuartzEventTapOptions::listenOnly);
    QCOMPARE(m_quartz->created.first().eventsOfInterest, quartzEventMaskBit(QuartzEventType::keyDown));

    // A second begin replaces the capture and the counters start again.
    m_system->simulate_localKeyDown({QStringLiteral("a"), 0, 0});
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    QCOMPARE(m_system->observerCount(), 2);
    QCOMPARE(m_system->localMonitorCount(), 1);
    QCOMPARE(m_quartz->liveTapCount(), 1);
    // The replaced tap is removed rather than kept: one tap of the two created is live.
    QCOMPARE(m_quartz->created.size(), 2);
    m_system->simulate_localKeyDown({QStringLiteral("b"), 11, 0});
    // The per-session key index restarts, so "b", the first key of the second session, is index 1.
    QVERIFY(m_trace.last().contains(QLatin1String(" index=1 ")));

    m_controller->endOverlayInteractionSession();
    QCOMPARE(m_system->observerCount(), 0);
    QCOMPARE(m_system->localMonitorCount(), 0);
    QCOMPARE(m_quartz->liveTapCount(), 0);
    // Both begins and the one end are counted.
    QCOMPARE(m_output->beginCount, 2);
    QCOMPARE(m_output->endCount, 1);
}

void tst_AppKitOverlayInteractionSessionController::focusingActivatesTheApplicationEvenWhenActive()
{
    // Called with no session begun; each call requests activation.
    m_controller->focusOverlayTextInput();
    m_controller->focusOverlayTextInput();
    QCOMPARE(m_system->activationRequests, 2);
    // The second trace line reports the application already active, and an activation request is
    // still made.
    QCOMPARE(m_trace, (QStringList{QStringLiteral("[session] focus-overlay-text-input appActive=false"),
                                   QStringLiteral("[session] focus-overlay-text-input appActive=true")}));
    QCOMPARE(m_output->focusCount, 2);
}

void tst_AppKitOverlayInteractionSessionController::typedCharactersReachOnlyTheInjectedLogger()
{
    // Captures process-wide log output for the length of the test.
    TestSupport::LogCapture log;
    m_controller->beginOverlayInteractionSession(m_delegate.get());
    m_system->simulate_localKeyDown({QStringLiteral("Q"), 12, 0});
    m_quartz->simulate_event(keyDown(QStringLiteral("Q"), 12));
    m_scheduler->runPending();
    m_controller->endOverlayInteractionSession();

    QVERIFY(m_trace.contains(QStringLiteral(
        "[session] local-key-down chars='Q' code=12 index=1 state=appActive=false keyWindow=nil mainWindow=nil")));
    QVERIFY(m_trace.contains(QStringLiteral("[session] quartz-key-down chars='Q' code=12 index=1")));
    // Typed characters appear in the injected trace only; nothing reaches the captured log.
    QVERIFY(log.lines().isEmpty());
}

QTEST_GUILESS_MAIN(tst_AppKitOverlayInteractionSessionController)
#include "tst_AppKitOverlayInteractionSessionController.moc"
