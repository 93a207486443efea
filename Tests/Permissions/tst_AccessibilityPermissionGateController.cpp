/*
 * Drives the accessibility permission gate controller on a virtual clock. Each test gets a gate
 * built over a switchable trust source, a settings opener that records URLs, a null application
 * activation with a chosen resting policy and a stubbed window server. The gate asks for trust
 * once in start and then every second, and shows its confirmation page for 1.8 s. Tests flip trust
 * between clock advances and check the window, page, activation policies, opened links and the
 * number of trust questions. The last test runs the same controller against a simulated desktop
 * instead of the test doubles.
 */
#include "QuilletKit/Permissions/AccessibilityPermissionGateController.h"
#include "QuilletKit/Permissions/AccessibilityPermissionGateWindow.h"
#include "QuilletKit/Permissions/AccessibilityTrustAPI.h"
#include "QuilletKit/Permissions/SystemApplicationActivation.h"
#include "QuilletKit/Platform/StubbedWindowServerAPI.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"
#include "QuilletKit/Platform/WorkspaceSystemSettingsOpener.h"
#include "QuilletKit/System/SystemAccessibilityPermissionGateway.h"
#include "QuilletKit/System/SystemApplication.h"
#include "QuilletKit/System/SystemWorkspaceAPI.h"
#include "Support/VirtualScheduler.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;
using namespace std::chrono_literals;

namespace {

// Trust the test switches at will, counting the questions.
class SwitchableTrust final : public AccessibilityTrustAPI
{
public:
    // Counts every query so tests can tell how many polls ran; trusted from start and advanced ten
    // seconds, that is 1 + 10 = 11.
    bool isProcessTrusted() override
    {
        ++questions;
        return trusted;
    }
    // Prompt requests do nothing; only the trusted flag decides the answer.
    void requestPrompt() override {}

    // Tests flip this between clock advances; the gate sees the change at its next query.
    bool trusted = false;
    int questions = 0;
};

class RecordingSettingsOpener final : public SystemSettingsOpening
{
public:
    // Only records the URL, so tests can compare the list of opened links.
    void openSettings(const QUrl &url) override { opened.append(url); }

    QList<QUrl> opened;
};

} // namespace

class tst_AccessibilityPermissionGateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void accessAtStartNeedsNoWindow();
    void missingAccessShowsTheWindowDuringStart();
    void grantingConfirmsThenClosesAndLosingBringsItBack_data();
    void grantingConfirmsThenClosesAndLosingBringsItBack();
    void accessLostDuringConfirmationAsksAgainInTheSameWindow();
    void pollsWhileAskingLeaveTheWindowAlone();
    void openSettingsOpensTheLinkOnlyWhileAccessIsMissing_data();
    void openSettingsOpensTheLinkOnlyWhileAccessIsMissing();
    void quitEndsTheApplication();
    void stopEndsPollingButNotTheConfirmation();
    void destroyedGateIgnoresItsTimers();
    void onTheDesktopTheGateFloatsComesForwardAndOpensTheLink();

private:
    // Rebuilds the application, activation tracker, window server and gate, but keeps the
    // scheduler, trust and opener set up by init.
    void makeGate(ApplicationActivationPolicy restingPolicy = ApplicationActivationPolicy::accessory);
    void advance(Concurrency::Duration duration) { m_scheduler->advanceBy(duration); }
    // window() is null until a request has been shown, so it is checked before isVisible.
    bool windowShows() const { return m_gate->window() && m_gate->window()->isVisible(); }
    bool isCentred() const;

    // Time passes only when a test advances this scheduler, so every gate timer fires at a known
    // moment.
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::shared_ptr<SwitchableTrust> m_trust;
    std::shared_ptr<RecordingSettingsOpener> m_opener;
    std::shared_ptr<SystemApplicationActivation> m_application;
    std::shared_ptr<ApplicationActivationTracker> m_activation;
    std::shared_ptr<StubbedWindowServerAPI> m_windowServer;
    std::unique_ptr<AccessibilityPermissionGateController> m_gate;
};

void tst_AccessibilityPermissionGateController::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_trust = std::make_shared<SwitchableTrust>();
    m_opener = std::make_shared<RecordingSettingsOpener>();
    makeGate();
}

void tst_AccessibilityPermissionGateController::cleanup()
{
    // The gate holds a reference to the scheduler, so it is destroyed first.
    m_gate.reset();
    m_scheduler.reset();
}

void tst_AccessibilityPermissionGateController::makeGate(ApplicationActivationPolicy restingPolicy)
{
    // The null application starts at the resting policy; the tracker records each policy set and
    // each termination.
    m_application = SystemApplicationActivation::create_null(restingPolicy);
    m_activation = m_application->track_activation();
    m_windowServer = std::make_shared<StubbedWindowServerAPI>();
    // The first duration, 1 s, is the poll interval and the second, 1800 ms, is how long the
    // confirmation stays up.
    m_gate = std::make_unique<AccessibilityPermissionGateController>(
        PermissionStatusCoordinator(std::make_shared<SystemAccessibilityPermissionGateway>(m_trust)), 1s, 1800ms,
        *m_scheduler, m_opener, m_application, m_windowServer);
}

bool tst_AccessibilityPermissionGateController::isCentred() const
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = m_gate->window()->frameGeometry().center() - screen.center();
    // Allows up to 2 pixels of combined x and y offset for rounding when the window is centred.
    return offset.manhattanLength() <= 2;
}

void tst_AccessibilityPermissionGateController::accessAtStartNeedsNoWindow()
{
    m_trust->trusted = true;

    m_gate->start();
    advance(10s);

    QCOMPARE(m_gate->window(), nullptr);
    QVERIFY(!m_gate->isPresenting());
    // The window never appeared, so no activation policy was ever set.
    QVERIFY(m_activation->policies.isEmpty());
    // Asked at start, then once a second.
    QCOMPARE(m_trust->questions, 11);
}

void tst_AccessibilityPermissionGateController::missingAccessShowsTheWindowDuringStart()
{
    m_gate->start();

    // The window appears inside start itself, before any time passes, after a single trust
    // question.
    QVERIFY(windowShows());
    QVERIFY(m_gate->isPresenting());
    QVERIFY(!m_gate->isShowingGranted());
    QVERIFY(m_gate->window()->view()->showsRequest());
    QCOMPARE(m_gate->window()->windowTitle(), QStringLiteral("Accessibility Permission Required"));
    QCOMPARE(m_gate->window()->width(), 440);
    QVERIFY(m_gate->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(isCentred());
    // While the window shows, the application runs with the regular policy.
    QCOMPARE(m_application->activationPolicy(), ApplicationActivationPolicy::regular);
    QCOMPARE(m_trust->questions, 1);
}

void tst_AccessibilityPermissionGateController::grantingConfirmsThenClosesAndLosingBringsItBack_data()
{
    QTest::addColumn<ApplicationActivationPolicy>("restingPolicy");
    QTest::addColumn<QList<ApplicationActivationPolicy>>("policiesSet");

    using enum ApplicationActivationPolicy;
    // Expected policies: regular when shown, back to resting when closed, regular again when shown
    // once more.
    QTest::newRow("status-area application") << accessory << QList{regular, accessory, regular};
    QTest::newRow("application that never activates") << prohibited << QList{regular, prohibited, regular};
    // Already regular: nothing to switch when showing, and the same policy is set back when closing.
    QTest::newRow("regular application") << regular << QList{regular};
}

void tst_AccessibilityPermissionGateController::grantingConfirmsThenClosesAndLosingBringsItBack()
{
    QFETCH(ApplicationActivationPolicy, restingPolicy);
    QFETCH(QList<ApplicationActivationPolicy>, policiesSet);
    makeGate(restingPolicy);
    QSignalSpy pageChanges(&m_gate->viewState(), &AccessibilityGateViewState::grantedChanged);
    m_gate->start();
    AccessibilityPermissionGateWindow *window = m_gate->window();

    m_trust->trusted = true;
    // Trust is only noticed at the poll at 1 s, not the moment it changes.
    advance(999ms);
    QVERIFY(!m_gate->isShowingGranted());
    advance(1ms);
    QVERIFY(m_gate->isShowingGranted());
    QVERIFY(m_gate->viewState().isGranted());
    QVERIFY(window->view()->showsConfirmation());

    // The confirmation runs its full 1.8 s; the poll at 2 s does not restart it.
    advance(1799ms);
    // The confirmation began at 1 s, so the window closes at 2.8 s exactly.
    QVERIFY(windowShows());
    advance(1ms);
    QVERIFY(!windowShows());
    QVERIFY(!m_gate->isPresenting());
    QVERIFY(!m_gate->isShowingGranted());
    QCOMPARE(m_application->activationPolicy(), restingPolicy);
    // Later polls, still trusted, keep the window closed.
    advance(3s);
    QVERIFY(!windowShows());

    // The window is moved away so that showing it again must centre it anew.
    window->move(window->pos() + QPoint(40, 30));
    m_trust->trusted = false;
    advance(1s);
    // Losing access reuses the same window object rather than creating a new one.
    QCOMPARE(m_gate->window(), window);
    QVERIFY(windowShows());
    QVERIFY(window->view()->showsRequest());
    QVERIFY(isCentred());
    QCOMPARE(m_application->activationPolicy(), ApplicationActivationPolicy::regular);
    QCOMPARE(m_activation->policies, policiesSet);
    // grantedChanged fires twice: once to the granted page and once back to the request.
    QCOMPARE(pageChanges.count(), 2);
}

void tst_AccessibilityPermissionGateController::accessLostDuringConfirmationAsksAgainInTheSameWindow()
{
    m_gate->start();
    AccessibilityPermissionGateWindow *window = m_gate->window();
    m_trust->trusted = true;
    advance(1s);
    QVERIFY(m_gate->isShowingGranted());

    m_trust->trusted = false;
    // The poll at 2 s sees the loss before the 2.8 s close and switches back to the request page.
    advance(1s);
    QVERIFY(!m_gate->isShowingGranted());
    QVERIFY(!m_gate->viewState().isGranted());
    QVERIFY(window->view()->showsRequest());

    // Past the moment the confirmation would have closed the window.
    advance(3s);
    // At 5 s the window still shows, so the pending close was dropped; the policy list shows it
    // was never set back to resting.
    QCOMPARE(m_gate->window(), window);
    QVERIFY(windowShows());
    QVERIFY(m_gate->isPresenting());
    QCOMPARE(m_activation->policies, QList{ApplicationActivationPolicy::regular});
}

void tst_AccessibilityPermissionGateController::pollsWhileAskingLeaveTheWindowAlone()
{
    m_gate->start();
    // The spy starts after start, so setting up the first page is not counted.
    QSignalSpy pageChanges(&m_gate->viewState(), &AccessibilityGateViewState::grantedChanged);
    const QPoint movedByUser = m_gate->window()->pos() + QPoint(-25, 60);
    m_gate->window()->move(movedByUser);

    advance(5s);

    // One question in start plus five one-second polls.
    QCOMPARE(m_trust->questions, 6);
    // Polls that stay untrusted neither move nor re-centre the window.
    QCOMPARE(m_gate->window()->pos(), movedByUser);
    QVERIFY(pageChanges.isEmpty());
    QCOMPARE(m_activation->policies, QList{ApplicationActivationPolicy::regular});
}

void tst_AccessibilityPermissionGateController::openSettingsOpensTheLinkOnlyWhileAccessIsMissing_data()
{
    QTest::addColumn<bool>("trustedWhenPressed");
    QTest::addColumn<QList<QUrl>>("opened");

    // While access is missing, the button opens the accessibility settings URL once.
    QTest::newRow("access still missing") << false << QList{OverlayAvailability::accessibilitySettingsUrl()};
    QTest::newRow("access granted just before") << true << QList<QUrl>{};
}

void tst_AccessibilityPermissionGateController::openSettingsOpensTheLinkOnlyWhileAccessIsMissing()
{
    QFETCH(bool, trustedWhenPressed);
    QFETCH(QList<QUrl>, opened);
    m_gate->start();

    m_trust->trusted = trustedWhenPressed;
    // The click checks trust as it is pressed: if trust is already granted, nothing opens.
    m_gate->window()->view()->openSettingsButton()->click();

    QCOMPARE(m_opener->opened, opened);
    // The button only looks; the next poll shows the confirmation.
    QVERIFY(!m_gate->isShowingGranted());
    advance(1s);
    QCOMPARE(m_gate->isShowingGranted(), trustedWhenPressed);
}

void tst_AccessibilityPermissionGateController::quitEndsTheApplication()
{
    m_gate->start();

    m_gate->window()->view()->quitButton()->click();

    // Quitting requests a single termination through the activation.
    QCOMPARE(m_activation->terminations, 1);
}

void tst_AccessibilityPermissionGateController::stopEndsPollingButNotTheConfirmation()
{
    m_gate->start();
    m_trust->trusted = true;
    advance(1s);
    QVERIFY(m_gate->isShowingGranted());

    // Stop leaves the running confirmation to close the window at 2.8 s, but no further polls
    // happen: the questions stay at start plus the 1 s poll.
    m_gate->stop();
    advance(1800ms);
    QVERIFY(!windowShows());

    m_trust->trusted = false;
    advance(10s);
    QVERIFY(!windowShows());
    QCOMPARE(m_trust->questions, 2);
}

void tst_AccessibilityPermissionGateController::destroyedGateIgnoresItsTimers()
{
    m_gate->start();
    m_trust->trusted = true;
    advance(1s);
    QVERIFY(m_gate->isShowingGranted());

    // Destroying the gate mid-confirmation must cancel its pending tasks: no more questions and
    // nothing left in the scheduler.
    m_gate.reset();
    advance(10s);

    QCOMPARE(m_trust->questions, 2);
    QCOMPARE(m_scheduler->pendingCount(), 0);
}

void tst_AccessibilityPermissionGateController::onTheDesktopTheGateFloatsComesForwardAndOpensTheLink()
{
    // The program's own road: trust asked of the desktop, the application and its window through its window
    // server, the link through its workspace, and the button pressed with the pointer.
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), *m_scheduler);
    // The desktop starts untrusted, so start must show the request window.
    desktop.setProcessTrusted(false);
    PlatformHost::Application &host = desktop.application();
    auto application = std::make_shared<SystemApplication>(host);
    // The one SystemApplication serves both as the application activation and as the window
    // server.
    AccessibilityPermissionGateController gate(
        PermissionStatusCoordinator(std::make_shared<SystemAccessibilityPermissionGateway>(desktop.accessibility())),
        1s, 1800ms, *m_scheduler,
        std::make_shared<WorkspaceSystemSettingsOpener>(std::make_shared<SystemWorkspaceAPI>(desktop.workspace())),
        application, application);

    gate.start();
    // Runs the work already queued without moving the clock.
    m_scheduler->runPending();

    QWidget *window = gate.window();
    QVERIFY(window && window->isVisible());
    // The host's record for the gate window is compared whole against a fixed expected record.
    QCOMPARE(host.record(window->windowHandle()), (PlatformHost::WindowRecord{3, 257, false}));
    QCOMPARE(host.activationPolicy(), PlatformHost::ActivationPolicy::Regular);
    QVERIFY(host.isActive());
    QCOMPARE(host.keyWindow(), window->windowHandle());
    QCOMPARE(host.windowsFrontToBack().first(), window->windowHandle());

    QPushButton *openSettings = gate.window()->view()->openSettingsButton();
    // The click goes through the desktop's pointer events at the button's centre in global
    // coordinates, not through QPushButton::click.
    desktop.events().simulate_click(openSettings->mapToGlobal(openSettings->rect().center()));
    m_scheduler->runPending();

    QCOMPARE(desktop.openedUrls().size(), 1);
    // Only the scheme of the opened link is checked.
    QCOMPARE(desktop.openedUrls().first().scheme(), QStringLiteral("x-apple.systempreferences"));

    desktop.setProcessTrusted(true);
    // The poll at 1 s sees the trust and the 1.8 s confirmation then closes the window, after
    // which the host is back at Accessory.
    advance(1s + 1800ms);
    QVERIFY(!window->isVisible());
    QCOMPARE(host.activationPolicy(), PlatformHost::ActivationPolicy::Accessory);
}

// QTEST_MAIN rather than the GUI-less variant, since these tests create widgets and query screens.
QTEST_MAIN(tst_AccessibilityPermissionGateController)
#include "tst_AccessibilityPermissionGateController.moc"
