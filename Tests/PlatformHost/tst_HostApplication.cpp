/*
 * Qt Test suite that drives a SimulatedDesktop with frameless widget windows and checks how its
 * Application routes typed keys and clicks, orders windows, tracks key, main and active state, and
 * answers another application's activation request. Each test builds windows through TestWindow,
 * injects input via m_desktop->events() and then runs the VirtualScheduler with runPending or
 * advanceBy, so that queued work happens before the assertions. A fresh scheduler and desktop are
 * built for every test function and data row.
 */
#include "PlatformHost/SimulatedDesktop.h"

#include "Support/VirtualScheduler.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace PlatformHost;
using namespace std::chrono_literals;

namespace {

// A frameless top-level window holding one child that fills it.
template<typename Child>
struct TestWindow
{
    // The frameless hint and zero margins make the child fill the window exactly, so a point in
    // the given geometry lands on the child. show() runs last, so window() is non-null once
    // construction ends.
    explicit TestWindow(const QRect &geometry, Qt::WindowFlags flags = {})
    {
        widget.setWindowFlags(flags | Qt::FramelessWindowHint);
        auto *layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        // The child is parented to widget, which deletes it; the raw pointer is valid for the
        // TestWindow's lifetime.
        child = new Child(&widget);
        child->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(child);
        widget.setGeometry(geometry);
        widget.show();
    }
    QWindow *window() const { return widget.windowHandle(); }

    QWidget widget;
    Child *child = nullptr;
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows its partner
// reads with QFETCH.
class tst_HostApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keysReachTheFocusedLineEditOnlyWhileActive_data();
    void keysReachTheFocusedLineEditOnlyWhileActive();
    void clicksGoToTheWindowUnderThePointer();
    void whatStandsInFrontTakesTheClick_data();
    void whatStandsInFrontTakesTheClick();
    void aWindowShownOrRaisedComesForward();
    void keyAndMainWindowsFollowActivation();
    void anotherApplicationsActivation_data();
    void anotherApplicationsActivation();

private:
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<SimulatedDesktop> m_desktop;
};

void tst_HostApplication::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    // The desktop is given the scheduler by reference, so the scheduler must already exist.
    m_desktop = std::make_unique<SimulatedDesktop>(Scenario::generate(), *m_scheduler);
}

void tst_HostApplication::cleanup()
{
    // The desktop goes first because it refers to the scheduler.
    m_desktop.reset();
    m_scheduler.reset();
}

void tst_HostApplication::keysReachTheFocusedLineEditOnlyWhileActive_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("hasKeyWindow");
    QTest::addColumn<bool>("monitorSwallows");
    QTest::addColumn<QString>("text");

    // Only the active row with a key window gets "Hi" and a returnPressed; the key monitor depends
    // on activity alone.
    QTest::newRow("active with a key window") << true << true << false << u"Hi"_qs;
    QTest::newRow("inactive") << false << true << false << QString();
    QTest::newRow("active without a key window") << true << false << false << QString();
    QTest::newRow("a local key monitor swallows them") << true << true << true << QString();
}

void tst_HostApplication::keysReachTheFocusedLineEditOnlyWhileActive()
{
    QFETCH(bool, active);
    QFETCH(bool, hasKeyWindow);
    QFETCH(bool, monitorSwallows);
    QFETCH(QString, text);

    TestWindow<QLineEdit> editor(QRect(100, 100, 300, 40));
    editor.child->setFocus();
    QSignalSpy returns(editor.child, &QLineEdit::returnPressed);
    Application &application = m_desktop->application();
    QStringList monitored;
    // Returning the event lets it go on to the window; returning nullopt swallows it, as the last
    // row checks.
    application.addLocalKeyDownMonitor([&](const Event &event) -> std::optional<Event> {
        monitored.append(event.unicodeString);
        return monitorSwallows ? std::nullopt : std::optional<Event>(event);
    });
    if (hasKeyWindow) {
        application.makeKeyWindow(editor.window());
    }
    if (active) {
        // Activation is deferred: isActive stays false until the scheduler runs its pending work.
        application.activate();
        QVERIFY(!application.isActive());
        m_scheduler->runPending();
    }

    // "x" then Delete leaves "Hi"; Return submits.
    m_desktop->events().simulate_typing(u"Hix\x7f\r"_qs);
    // Queued key events are delivered only here.
    m_scheduler->runPending();

    QCOMPARE(editor.child->text(), text);
    QCOMPARE(returns.size(), text.isEmpty() ? 0 : 1);
    // The typed string has five characters (H, i, x, Delete, Return), so an active application
    // calls the monitor five times even with no key window or when the monitor swallows them.
    QCOMPARE(monitored.size(), active ? 5 : 0);
}

void tst_HostApplication::clicksGoToTheWindowUnderThePointer()
{
    Application &application = m_desktop->application();
    TestWindow<QPushButton> ordinary(QRect(100, 100, 300, 200));
    TestWindow<QPushButton> panel(QRect(150, 150, 100, 100));
    TestWindow<QPushButton> otherPanel(QRect(200, 200, 100, 100));
    for (QWindow *window : {panel.window(), otherPanel.window()}) {
        // Both panels get the same level and collection behavior; record() must report exactly
        // these with the third field false.
        application.setLevel(window, 101);
        application.setCollectionBehavior(window, 337);
    }
    QCOMPARE(application.record(panel.window()), (WindowRecord{101, 337, false}));
    QSignalSpy ordinaryClicks(ordinary.child, &QPushButton::clicked);
    QSignalSpy panelClicks(panel.child, &QPushButton::clicked);
    QSignalSpy otherPanelClicks(otherPanel.child, &QPushButton::clicked);
    // Running pending work in the helper makes each click's handlers finish before the next
    // assertion.
    const auto click = [this](QPointF point) {
        m_desktop->events().simulate_click(point);
        m_scheduler->runPending();
    };

    // Panels stand over ordinary windows and take clicks without activating the application.
    click(QPointF(170, 170));

    QCOMPARE(panelClicks.size(), 1);
    QCOMPARE(ordinaryClicks.size(), 0);
    QVERIFY(!application.isActive());

    // Of two panels, the one brought to the front last is on top.
    application.orderFront(otherPanel.window());
    // (220, 220) lies in both panels (150–250 and 200–300 on each axis), so the panel ordered
    // front last takes it.
    click(QPointF(220, 220));
    application.orderFront(panel.window());
    click(QPointF(220, 220));
    QCOMPARE(otherPanelClicks.size(), 1);
    QCOMPARE(panelClicks.size(), 2);

    // A panel that ignores the mouse lets the click through; an ordinary window activates us and becomes key.
    application.setIgnoresMouseEvents(panel.window(), true);
    application.setIgnoresMouseEvents(otherPanel.window(), true);
    // With both panels ignoring the mouse, (170, 170) falls through to the ordinary window
    // (100–400, 100–300).
    click(QPointF(170, 170));
    QCOMPARE(ordinaryClicks.size(), 1);
    QVERIFY(application.isActive());
    QCOMPARE(application.keyWindow(), ordinary.window());
    // Only the first panel takes mouse events again; the other keeps ignoring them.
    application.setIgnoresMouseEvents(panel.window(), false);

    // Mission Control covers ordinary windows, not panels; a click on its backdrop makes us resign.
    m_desktop->openMissionControl();
    // The panel at (170, 170) stands above Mission Control, takes the click and leaves the
    // application active.
    click(QPointF(170, 170));
    QCOMPARE(panelClicks.size(), 3);
    QVERIFY(application.isActive());
    // (120, 280) is in the ordinary window but outside both panels, so it hits the Mission Control
    // backdrop; the ordinary count stays at one.
    click(QPointF(120, 280));
    QCOMPARE(ordinaryClicks.size(), 1);
    QVERIFY(!m_desktop->isMissionControlOpen());
    QVERIFY(!application.isActive());
}

void tst_HostApplication::whatStandsInFrontTakesTheClick_data()
{
    QTest::addColumn<bool>("missionControlOpen");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("receiver");

    // Each point lies in the overlap it names, e.g. (460, 190) is inside both the panel (400–500,
    // 150–250) and the controls (450–550, 180–280), and (130, 310) is in the help tag and the
    // ordinary window.
    QTest::newRow("a floating window stands over an ordinary one") << false << QPointF(160, 160) << u"floating"_qs;
    QTest::newRow("Mission Control covers a floating window") << true << QPointF(160, 160) << u"Mission Control"_qs;
    QTest::newRow("a panel stands over Mission Control") << true << QPointF(410, 160) << u"panel"_qs;
    QTest::newRow("the host's controls stand over a panel") << true << QPointF(460, 190) << u"controls"_qs;
    QTest::newRow("a help tag lets the click through") << false << QPointF(130, 310) << u"ordinary"_qs;
    QTest::newRow("the menu bar stands over a floating window") << false << QPointF(1900, 12) << u"menu bar"_qs;
    QTest::newRow("Mission Control covers the menu bar") << true << QPointF(1900, 12) << u"Mission Control"_qs;
}

void tst_HostApplication::whatStandsInFrontTakesTheClick()
{
    QFETCH(bool, missionControlOpen);
    QFETCH(QPointF, point);
    QFETCH(QString, receiver);

    Application &application = m_desktop->application();
    TestWindow<QPushButton> ordinary(QRect(100, 100, 400, 300));
    TestWindow<QPushButton> floating(QRect(150, 150, 100, 100));
    TestWindow<QPushButton> floatingOverTheMenuBar(QRect(1850, 0, 70, 100));
    TestWindow<QPushButton> panel(QRect(400, 150, 100, 100));
    TestWindow<QPushButton> controls(QRect(450, 180, 100, 100));
    TestWindow<QPushButton> helpTag(QRect(120, 300, 100, 40), Qt::ToolTip);
    application.setLevel(floating.window(), 3);
    application.setLevel(floatingOverTheMenuBar.window(), 3);
    application.setLevel(panel.window(), 101);
    Application::markHostWindow(controls.window(), HostWindowLayer::Controls);
    StatusBar &bar = m_desktop->statusBar();
    StatusItem *item = bar.statusItem();
    QImage image(QSize(40, 20), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    bar.setImage(item, image);
    // A point inside the status bar must be inside the item, so the menu-bar rows really hit the
    // item.
    QVERIFY(bar.itemFrame(item).contains(point) || !bar.frame().contains(point));

    QStringList received;
    bar.setAction(item, [&received] { received.append(u"menu bar"_qs); });
    const QList<std::pair<QString, QPushButton *>> buttons{{u"ordinary"_qs, ordinary.child},
                                                           {u"floating"_qs, floating.child},
                                                           {u"floating"_qs, floatingOverTheMenuBar.child},
                                                           {u"panel"_qs, panel.child},
                                                           {u"controls"_qs, controls.child},
                                                           {u"help tag"_qs, helpTag.child}};
    for (const auto &[name, button] : buttons) {
        // The init-capture copies the name into the lambda; the button as context object drops the
        // connection with the button.
        QObject::connect(button, &QPushButton::clicked, button, [&received, name = name] { received.append(name); });
    }
    if (missionControlOpen) {
        m_desktop->openMissionControl();
    }

    m_desktop->events().simulate_click(point);
    m_scheduler->runPending();

    // Mission Control closes when a click on its backdrop reaches it.
    if (missionControlOpen && !m_desktop->isMissionControlOpen()) {
        received.append(u"Mission Control"_qs);
    }
    // Exactly one receiver must be recorded, so a click reaching two windows fails.
    QCOMPARE(received, QStringList{receiver});
}

void tst_HostApplication::aWindowShownOrRaisedComesForward()
{
    Application &application = m_desktop->application();
    TestWindow<QPushButton> first(QRect(100, 100, 200, 200));
    TestWindow<QPushButton> second(QRect(150, 150, 200, 200));
    TestWindow<QPushButton> other(QRect(600, 100, 100, 100));
    for (QWindow *window : {first.window(), second.window()}) {
        application.setLevel(window, 3);
    }
    // At equal levels the window shown later stands in front.
    QCOMPARE(application.windowsFrontToBack().mid(0, 2), (QList<QWindow *>{second.window(), first.window()}));

    first.widget.hide();
    // Hiding and showing again brings the first window forward.
    first.widget.show();
    QCOMPARE(application.windowsFrontToBack().mid(0, 2), (QList<QWindow *>{first.window(), second.window()}));

    second.widget.raise();
    QCOMPARE(application.windowsFrontToBack().mid(0, 2), (QList<QWindow *>{second.window(), first.window()}));

    // A higher level stays in front of whatever came forward below it.
    other.widget.raise();
    // The other window keeps its default level, so even after raise it stays behind both level-3
    // windows.
    QCOMPARE(application.windowsFrontToBack(), (QList<QWindow *>{second.window(), first.window(), other.window()}));
}

void tst_HostApplication::keyAndMainWindowsFollowActivation()
{
    Application &application = m_desktop->application();
    TestWindow<QLineEdit> panel(QRect(0, 0, 200, 40));
    QSignalSpy keyChanges(&application, &Application::keyWindowChanged);
    QSignalSpy mainChanges(&application, &Application::mainWindowChanged);
    QSignalSpy activeChanges(&application, &Application::activeChanged);
    QStringList notifications;
    for (const QString &name :
         {Application::didBecomeActiveNotification(), Application::didResignActiveNotification()}) {
        application.notificationCenter().addObserver(
            name, [&notifications](const Notification &notification) { notifications.append(notification.name); });
    }

    // While the application is inactive these requests are held: keyWindow stays null and no
    // signal is emitted.
    application.makeKeyWindow(panel.window());
    application.makeMainWindow(panel.window());
    QCOMPARE(application.keyWindow(), nullptr);
    QVERIFY(keyChanges.isEmpty());

    application.activate();
    m_scheduler->runPending();
    QCOMPARE(application.keyWindow(), panel.window());
    QCOMPARE(application.mainWindow(), panel.window());
    // The signal carries the previous and the new key window.
    QCOMPARE(keyChanges.takeFirst(),
             (QVariantList{QVariant::fromValue<QWindow *>(nullptr), QVariant::fromValue<QWindow *>(panel.window())}));

    // Activating again changes nothing; resigning takes key and main status until the next activation.
    application.activate();
    m_scheduler->runPending();
    application.resignActive();
    QCOMPARE(application.keyWindow(), nullptr);
    // takeFirst removed the activation change, so this one entry comes from resigning.
    QCOMPARE(keyChanges.size(), 1);
    application.activate();
    m_scheduler->runPending();
    application.orderOut(panel.window());
    QCOMPARE(application.keyWindow(), nullptr);
    // Counted after takeFirst: resign, reactivation and orderOut make three key changes; main
    // changed four times (set, cleared, set, cleared).
    QCOMPARE(keyChanges.size(), 3);
    QCOMPARE(mainChanges.size(), 4);
    // Three activity changes: activate, resign, activate; orderOut leaves the application active.
    QCOMPARE(activeChanges.size(), 3);
    QCOMPARE(notifications,
             (QStringList{Application::didBecomeActiveNotification(), Application::didResignActiveNotification(),
                          Application::didBecomeActiveNotification()}));

    // Under the prohibited policy the application never becomes active.
    application.setActivationPolicy(ActivationPolicy::Prohibited);
    // Setting the prohibited policy while active deactivates the application at once.
    QVERIFY(!application.isActive());
    application.activate();
    m_scheduler->runPending();
    QVERIFY(!application.isActive());
}

void tst_HostApplication::anotherApplicationsActivation_data()
{
    QTest::addColumn<bool>("scripted");
    QTest::addColumn<ActivationAnswer>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("activeAfter100ms");
    QTest::addColumn<bool>("activeAfter1s");

    // Columns after the answer: the return of activateApplication, then whether we are still
    // active 100 ms and 1 s after the request.
    QTest::newRow("by default it accepts and we resign on the next turn")
        << false << ActivationAnswer{} << true << false << false;
    QTest::newRow("accepts, we resign after 200 ms") << true << ActivationAnswer{true, 200ms} << true << true << false;
    QTest::newRow("accepts, we never resign") << true << ActivationAnswer{true, std::nullopt} << true << true << true;
    QTest::newRow("refuses") << true << ActivationAnswer{false, 0ms} << false << true << true;
}

void tst_HostApplication::anotherApplicationsActivation()
{
    QFETCH(bool, scripted);
    QFETCH(ActivationAnswer, answer);
    QFETCH(bool, accepted);
    QFETCH(bool, activeAfter100ms);
    QFETCH(bool, activeAfter1s);

    Workspace &workspace = m_desktop->workspace();
    Application &application = m_desktop->application();
    if (scripted) {
        // The scripted answer is keyed by the dock's bundle identifier; unscripted rows use the
        // workspace default.
        workspace.setActivationAnswer(dockBundleIdentifier(), answer);
    }
    // Tracking starts before any request so the single activation below is recorded.
    const auto activations = workspace.track_activations();
    application.activate();
    m_scheduler->runPending();

    // The first running application must be the one registered under dockBundleIdentifier(), as
    // the recorded request below requires.
    const qint32 dock = workspace.runningApplications().first().pid;
    QCOMPARE(workspace.activateApplication(dock), accepted);
    // Resigning is never immediate here: right after the call the application is still active in
    // every row.
    QVERIFY(application.isActive());
    m_scheduler->advanceBy(100ms);
    QCOMPARE(application.isActive(), activeAfter100ms);
    // Time adds up, so this checks 1 s after the request; a 200 ms delay has passed, a nullopt
    // delay never does.
    m_scheduler->advanceBy(900ms);
    QCOMPARE(application.isActive(), activeAfter1s);
    // Exactly one request is recorded, carrying the pid, identifier and whether it was accepted.
    QCOMPARE(activations->items(), (QList<ActivationRequest>{{dock, dockBundleIdentifier(), accepted}}));
    // A pid with no running application is refused.
    QVERIFY(!workspace.activateApplication(4242));
}

// QTEST_MAIN creates the Qt application and runs every test slot; the moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_MAIN(tst_HostApplication)
#include "tst_HostApplication.moc"
