/*
 * Tests VerrowApp and VerrowDelegate against a simulated desktop driven by a virtual scheduler and
 * background executor, with every user folder under one temporary home. A recording crash capture
 * and a recording menu bar presenter append to a shared Journal, so the tests can check what
 * happened and in which order at start-up and termination. init gives each test a fresh scheduler,
 * executor, desktop and journal. app() builds the VerrowApp lazily on first use, and cleanup
 * destroys the app first and the scheduler last.
 */
#include "App/VerrowApp.h"
#include "App/VerrowDelegate.h"

#include "QuilletKit/CrashReports/CrashCapturing.h"
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/MenuBar/CurrentDesktopMenuBarLabel.h"
#include "QuilletKit/MenuBar/MenuBarPresenter.h"
#include "QuilletKit/MenuBar/MenuBarPresenting.h"
#include "QuilletKit/MenuBar/QuilletMenuBarView.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Permissions/AccessibilityPermissionGateController.h"
#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/Runtime/AppUpdateController.h"
#include "QuilletKit/Runtime/QuilletSession.h"
#include "QuilletKit/System/SystemStatusBarAPI.h"

#include "PlatformHost/Scenario.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>

using namespace QuilletKit;
using namespace std::chrono_literals;

namespace {

// What the program did to the outside world, in the order it did it.
struct Journal
{
    // Holds the entries appended by the recording doubles, such as "crash capture started", "menu
    // bar up" and "menu bar down".
    QStringList events;
    // The label the presenter was started with; none until the menu bar is up.
    std::optional<CurrentDesktopMenuBarLabel> menuBarLabel;
    // Asked as the menu bar goes down: what the rest of the program looks like at that moment.
    std::function<QString()> stateAtMenuBarDown;
};

// Stands in for crash capturing and only records that it was started.
class RecordingCrashCapture final : public CrashCapturing
{
public:
    explicit RecordingCrashCapture(std::shared_ptr<Journal> journal)
        : m_journal(std::move(journal))
    {}

    void start() override { m_journal->events.append(QStringLiteral("crash capture started")); }

private:
    std::shared_ptr<Journal> m_journal;
};

// Stands in for the menu bar. start records the event and keeps the label; stop records the event
// and then, when a probe is set, appends the probe's answer right after it.
class RecordingMenuBarPresenter final : public MenuBarPresenting
{
public:
    explicit RecordingMenuBarPresenter(std::shared_ptr<Journal> journal)
        : m_journal(std::move(journal))
    {}

    void start(const MenuBarViewFactory &, const CurrentDesktopMenuBarLabel &label) override
    {
        m_journal->events.append(QStringLiteral("menu bar up"));
        m_journal->menuBarLabel = label;
    }
    void stop() override
    {
        m_journal->events.append(QStringLiteral("menu bar down"));
        if (m_journal->stateAtMenuBarDown) {
            m_journal->events.append(m_journal->stateAtMenuBarDown());
        }
    }

private:
    std::shared_ptr<Journal> m_journal;
};

// True when any top-level widget is visible; the tests use this to judge whether the program still
// shows a window.
bool anyVisibleWindow()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) { return widget->isVisible(); });
}

} // namespace

class tst_VerrowApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void buildsEveryServiceInOrderAfterCrashCapture();
    void keepsItsFilesInTheUsersDataFolder();
    void startsTheMenuBarAfterTheSessionAndTheStartUpWorkAfterLaunching();
    void terminatingBeforeLaunchingFinishedStopsNothing();
    void theMenuBarItemOpensThePopoverAndGoesAtTermination();
    void terminationStopsTheRuntimeBeforeTheMenuBar();
    void accessLostWithoutARefreshIsPublishedByTheGate();
    void startAndStopLeaveNoWindowAndNoTimer_data();
    void startAndStopLeaveNoWindowAndNoTimer();

private:
    VerrowApp &app();

    // One temporary home serves the whole test case; initTestCase puts its paths into the
    // environment.
    QTemporaryDir m_home;
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<TestSupport::VirtualBackgroundExecutor> m_executor;
    std::unique_ptr<PlatformHost::SimulatedDesktop> m_desktop;
    std::shared_ptr<Journal> m_journal;
    std::unique_ptr<VerrowApp> m_app;
};

void tst_VerrowApp::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Every folder the program and its services reach lies under the temporary home.
    qputenv("HOME", m_home.path().toLocal8Bit());
    // These are absolute paths, so the XDG rules take them. XDG_CACHE_HOME and XDG_RUNTIME_DIR are
    // left as they are.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toLocal8Bit());
}

void tst_VerrowApp::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_executor = std::make_unique<TestSupport::VirtualBackgroundExecutor>(*m_scheduler);
    // The desktop keeps its own files under "host" in the temporary home.
    m_desktop = std::make_unique<PlatformHost::SimulatedDesktop>(PlatformHost::Scenario::generate(), *m_scheduler,
                                                                 m_home.filePath(QStringLiteral("host")));
    m_journal = std::make_shared<Journal>();
}

void tst_VerrowApp::cleanup()
{
    // The app goes first, since it was given references to the desktop, scheduler and executor.
    // The scheduler goes last, since the executor and the desktop were built on it.
    m_app.reset();
    m_desktop.reset();
    m_executor.reset();
    m_scheduler.reset();
}

VerrowApp &tst_VerrowApp::app()
{
    if (!m_app) {
        const std::shared_ptr<Journal> journal = m_journal;
        // The journal is captured by copy, so the crash capture and every presenter the factory
        // makes share the test's Journal.
        m_app = std::make_unique<VerrowApp>(
            VerrowApp::Platform{*m_desktop, *m_scheduler, *m_executor, std::make_shared<RecordingCrashCapture>(journal),
                                [journal] { return std::make_unique<RecordingMenuBarPresenter>(journal); }});
    }
    return *m_app;
}

void tst_VerrowApp::buildsEveryServiceInOrderAfterCrashCapture()
{
    // Called before makeSession, so that every construction step of the session is recorded.
    const std::shared_ptr<const QStringList> construction = app().track_construction();

    const std::unique_ptr<QuilletSession> session = app().makeSession();

    // ActiveDesktopReader appears twice, so two readers are built. The list ends with the session
    // being built and then started.
    const QStringList expected = {
        QStringLiteral("CrashCapture.start"),
        QStringLiteral("AppDesktopStateStore"),
        QStringLiteral("DebugLogStore"),
        QStringLiteral("MissionControlOpenTelemetry"),
        QStringLiteral("ActiveDesktopReader"),
        QStringLiteral("WindowOverlayPresenter"),
        QStringLiteral("DockMissionControlAccessibilitySnapshotReader"),
        QStringLiteral("SystemAccessibilityPermissionGateway"),
        QStringLiteral("AppKitOverlayInteractionSessionController"),
        QStringLiteral("MissionControlHitReader"),
        QStringLiteral("AppKitScreenFrameReader"),
        QStringLiteral("ActiveDesktopReader"),
        QStringLiteral("QuartzOverlayPointerInterceptionController"),
        QStringLiteral("BrowserLauncher"),
        QStringLiteral("QuilletSession"),
        QStringLiteral("QuilletSession.start"),
    };
    QCOMPARE(*construction, expected);
    // makeSession only starts crash capture; the menu bar is not brought up.
    QCOMPARE(m_journal->events, QStringList{QStringLiteral("crash capture started")});
    QVERIFY(session->isStarted());
    QVERIFY(!session->debugFeaturesEnabled());
}

void tst_VerrowApp::keepsItsFilesInTheUsersDataFolder()
{
    const std::unique_ptr<QuilletSession> session = app().makeSession();

    // The path follows from the XDG_DATA_HOME set in initTestCase.
    QCOMPARE(session->desktopStateStore().filePath(),
             m_home.filePath(QStringLiteral("data/com.harbrook.verrow/quillet.json")));
    // Nothing is written at start-up: the folder appears with the first stored name.
    QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("data/com.harbrook.verrow"))));
}

void tst_VerrowApp::startsTheMenuBarAfterTheSessionAndTheStartUpWorkAfterLaunching()
{
    VerrowDelegate delegate(app());
    QVERIFY(!delegate.session());

    delegate.applicationDidFinishLaunching();

    QuilletSession *session = delegate.session();
    QVERIFY(session);
    // Launching makes the session and brings the menu bar up, after crash capture has started.
    QCOMPARE(m_journal->events, (QStringList{QStringLiteral("crash capture started"), QStringLiteral("menu bar up")}));
    QVERIFY(m_journal->menuBarLabel);
    // The label is bound to the very store and runtime of the session, compared by address.
    QCOMPARE(&m_journal->menuBarLabel->store(), &session->desktopStateStore());
    QCOMPARE(&m_journal->menuBarLabel->runtime(), &session->runtime());
    // The updater's start-up is still pending: it runs once launching has returned.
    QVERIFY(!session->updateController().unavailableMessage());

    // Runs the work that launching queued, the updater's start-up among it.
    m_scheduler->runPending();

    // No feed is configured in the temporary home: the updater says so instead of checking.
    QCOMPARE(session->updateController().unavailableMessage().value_or(QString()),
             AppUpdateController::unavailableText());

    delegate.applicationWillTerminate();
    QCOMPARE(m_journal->events.last(), QStringLiteral("menu bar down"));
    // The session stays with the delegate after termination.
    QCOMPARE(delegate.session(), session);
}

void tst_VerrowApp::terminatingBeforeLaunchingFinishedStopsNothing()
{
    VerrowDelegate delegate(app());

    // Nothing is recorded, not even crash capture, because building VerrowApp alone does not start
    // it and no session is made.
    delegate.applicationWillTerminate();

    QVERIFY(!delegate.session());
    QVERIFY(m_journal->events.isEmpty());
}

void tst_VerrowApp::theMenuBarItemOpensThePopoverAndGoesAtTermination()
{
    PlatformHost::SimulatedDesktop &desktop = *m_desktop;
    Concurrency::Scheduler &scheduler = *m_scheduler;
    // Built here rather than through app(), with no crash capture and with the real
    // MenuBarPresenter over SystemStatusBarAPI, so the simulated desktop's status bar is used. It
    // is destroyed at the end of the test while m_app stays empty.
    VerrowApp app(VerrowApp::Platform{desktop, scheduler, *m_executor, nullptr, [&desktop, &scheduler] {
                                          return std::make_unique<MenuBarPresenter>(
                                              std::make_shared<SystemStatusBarAPI>(desktop), scheduler);
                                      }});
    VerrowDelegate delegate(app);
    delegate.applicationDidFinishLaunching();
    m_scheduler->advanceBy(1s);

    PlatformHost::StatusBar &bar = m_desktop->statusBar();
    QCOMPARE(bar.items().size(), 1);
    QCOMPARE(bar.items().first()->button()->accessibilityLabel(), QStringLiteral("Verrow"));
    // Clicks the middle of the single item's frame on the simulated desktop.
    m_desktop->events().simulate_click(bar.itemFrame(bar.items().first()).center());
    m_scheduler->advanceBy(20ms);
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // The popover is the visible top-level window titled Verrow that holds a QuilletMenuBarView.
    const auto popover = std::find_if(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) {
        return widget->isVisible() && widget->windowTitle() == QStringLiteral("Verrow") &&
               widget->findChild<QuilletMenuBarView *>();
    });
    QVERIFY(popover != widgets.cend());

    delegate.applicationWillTerminate();
    // Termination removes the status item and hides the popover.
    QVERIFY(bar.items().isEmpty());
    QVERIFY(!(*popover)->isVisible());
}

void tst_VerrowApp::terminationStopsTheRuntimeBeforeTheMenuBar()
{
    VerrowDelegate delegate(app());
    delegate.applicationDidFinishLaunching();
    m_scheduler->advanceBy(5s);
    QuilletSession &session = *delegate.session();
    // Shows Mission Control so that the runtime has an overlay window showing when termination
    // begins.
    m_desktop->openMissionControl();
    m_scheduler->advanceBy(200ms);
    QCOMPARE(session.runtime().missionControlVisibility(), MissionControlVisibility::visible);
    QVERIFY(anyVisibleWindow());
    // Set only now, so that it is asked when termination stops the menu bar and not before.
    m_journal->stateAtMenuBarDown = [&session] {
        const bool runtimeStopped =
            session.runtime().missionControlVisibility() == MissionControlVisibility::hidden && !anyVisibleWindow();
        return runtimeStopped ? QStringLiteral("runtime already stopped") : QStringLiteral("runtime still running");
    };

    delegate.applicationWillTerminate();

    // From "menu bar down" on there are exactly two entries: the probe found the runtime already
    // stopped, and nothing was recorded after it.
    QCOMPARE(m_journal->events.mid(m_journal->events.indexOf(QStringLiteral("menu bar down"))),
             (QStringList{QStringLiteral("menu bar down"), QStringLiteral("runtime already stopped")}));
}

void tst_VerrowApp::accessLostWithoutARefreshIsPublishedByTheGate()
{
    VerrowDelegate delegate(app());
    delegate.applicationDidFinishLaunching();
    m_scheduler->advanceBy(5s);
    QuilletSession &session = *delegate.session();
    QVERIFY(session.runtime().overlayAvailability().isAvailable());

    // Revoked while nothing moves on the desktop: no refresh runs, the gate's poll finds access missing.
    m_desktop->setProcessTrusted(false);
    // Long enough for the gate's poll to run.
    m_scheduler->advanceBy(5s);

    QVERIFY(session.permissionGate().isPresenting());
    QVERIFY(!session.runtime().overlayAvailability().isAvailable());
    QCOMPARE(session.runtime().latestRuntimeStatus(),
             u"unavailable (Overlay unavailable until Accessibility access is granted.)"_qs);
    delegate.applicationWillTerminate();
}

void tst_VerrowApp::startAndStopLeaveNoWindowAndNoTimer_data()
{
    // There are three cases. In the first, access is granted and nothing shows. In the second, the
    // overlay shows over Mission Control. In the third, access is missing, so the permission
    // window shows.
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("openMissionControl");
    QTest::newRow("idle") << true << false;
    QTest::newRow("stopped while Mission Control shows the labels") << true << true;
    QTest::newRow("stopped while the permission window shows") << false << false;
}

void tst_VerrowApp::startAndStopLeaveNoWindowAndNoTimer()
{
    QFETCH(bool, trusted);
    QFETCH(bool, openMissionControl);
    m_desktop->setProcessTrusted(trusted);

    {
        // The block ends the delegate's life before the final checks.
        VerrowDelegate delegate(app());
        delegate.applicationDidFinishLaunching();
        m_scheduler->advanceBy(5s);
        QuilletSession &session = *delegate.session();
        QCOMPARE(session.permissionGate().isPresenting(), !trusted);
        if (openMissionControl) {
            m_desktop->openMissionControl();
            m_scheduler->advanceBy(200ms);
            QCOMPARE(session.overlayCoordinator().desktops().size(), m_desktop->missionControlThumbnails().size());
        }
        // A window shows when the overlay is up or when the permission window is.
        QCOMPARE(anyVisibleWindow(), openMissionControl || !trusted);

        delegate.applicationWillTerminate();

        // The overlay goes with the runtime; the permission gate is left to the end of the process.
        QCOMPARE(session.runtime().missionControlVisibility(), MissionControlVisibility::hidden);
        QCOMPARE(anyVisibleWindow(), !trusted);
    }

    // With the delegate gone, not even the permission window remains.
    QVERIFY(!anyVisibleWindow());
    // A reading already on its way lands and is dropped; nothing re-arms after it.
    m_scheduler->advanceBy(10ms);
    // Nothing is left waiting on the virtual scheduler.
    QCOMPARE(m_scheduler->pendingCount(), 0);
}

QTEST_MAIN(tst_VerrowApp)

#include "tst_VerrowApp.moc"
