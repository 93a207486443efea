/*
 * Tests the windows the host draws, driven by QTest's input as it comes from the window system. A
 * VirtualScheduler stands behind the desktop, so work queued in the event stream runs only when
 * runPending is called. The tests show one MissionControlWindow per display only while Mission
 * Control is open, and check that it is redrawn after each change by comparing it with a newly
 * built window. Input goes through the desktop's event taps, and the ControlStripWindow buttons
 * act with nothing queued.
 */
#include "PlatformHost/ControlStripWindow.h"
#include "PlatformHost/HardwareInput.h"
#include "PlatformHost/MissionControlWindow.h"
#include "PlatformHost/SimulatedDesktop.h"

#include "Support/VirtualScheduler.h"

#include <QPushButton>
#include <QtTest>

using namespace PlatformHost;

namespace {

Scenario twoDisplays()
{
    GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 3;
    return Scenario::generate(options);
}

} // namespace

// The windows a person sees when the host runs on a display server, driven here by the window system's own
// (spontaneous) input as QTest produces it.
class tst_HostDrawnWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void missionControlWindowsFollowMissionControl();
    void aLongLivedWindowShowsEveryChange();
    void aPersonsInputPassesTheTapsAndReachesMissionControl();
    void theControlStripActsDirectly();

private:
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<SimulatedDesktop> m_desktop;
    std::unique_ptr<HardwareInput> m_input;
};

void tst_HostDrawnWindows::init()
{
    // The scheduler is made first because the desktop is built on it, and cleanup destroys them in
    // reverse order.
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_desktop = std::make_unique<SimulatedDesktop>(twoDisplays(), *m_scheduler);
    m_input = std::make_unique<HardwareInput>(*m_desktop);
}

void tst_HostDrawnWindows::cleanup()
{
    m_input.reset();
    m_desktop.reset();
    m_scheduler.reset();
}

// The window for display 1 stays hidden until Mission Control opens, then covers that display's
// frame. It counts as a host window and is left out of the application's front-to-back list.
void tst_HostDrawnWindows::missionControlWindowsFollowMissionControl()
{
    MissionControlWindow first(*m_desktop, 0);
    MissionControlWindow second(*m_desktop, 1);
    QVERIFY(!second.isVisible());

    m_desktop->openMissionControl();
    QVERIFY(first.isVisible());
    QVERIFY(second.isVisible());
    QCOMPARE(second.geometry(), QRect(1920, 0, 1920, 1080));
    QVERIFY(Application::isHostWindow(second.windowHandle()));
    QVERIFY(!m_desktop->application().windowsFrontToBack().contains(second.windowHandle()));

    m_desktop->closeMissionControl();
    QVERIFY(!first.isVisible());
    QVERIFY(!second.isVisible());
}

void tst_HostDrawnWindows::aLongLivedWindowShowsEveryChange()
{
    MissionControlWindow longLived(*m_desktop, 0);
    const QList<std::pair<const char *, std::function<void()>>> changes{
        {"opened", [this] { m_desktop->openMissionControl(); }},
        {"switched while open", [this] { m_desktop->switchToSpace(0, 2); }},
        {"desktop added while open", [this] { QVERIFY(m_desktop->addDesktop(0)); }},
        {"insertion previewed",
         [this] {
             m_desktop->setInsertionPreview(InsertionPreview{0, InsertionPreview::Side::Left});
         }},
        {"switched while closed",
         [this] {
             m_desktop->closeMissionControl();
             m_desktop->switchToSpace(0, 0);
             m_desktop->openMissionControl();
         }},
        {"font changed", [&longLived] { longLived.setFont(QFont(longLived.font().family(), 20)); }},
    };
    // Starts as a null image, so the first change is compared against nothing drawn.
    QImage previous;
    for (const auto &[name, change] : changes) {
        change();
        const QImage shown = longLived.grab().toImage();
        // A window drawn for the first time shows what the long-lived one should.
        MissionControlWindow fresh(*m_desktop, 0);
        // The fresh window takes the long-lived one's font, so the font row compares like with
        // like.
        fresh.setFont(longLived.font());
        QVERIFY2(shown == fresh.grab().toImage(), name);
        QVERIFY2(shown != previous, name);
        previous = shown;
    }
}

void tst_HostDrawnWindows::aPersonsInputPassesTheTapsAndReachesMissionControl()
{
    MissionControlWindow window(*m_desktop, 0);
    QList<EventType> heard;
    // A listen-only tap at the head of the session stream with every mask bit set. It records each
    // event type and passes the event on unchanged.
    m_desktop->events().tapCreate(TapLocation::Session, TapPlacement::HeadInsert, TapOptions::ListenOnly, ~EventMask(0),
                                  [&heard](TapProxy, EventType type, const Event &event) {
                                      heard.append(type);
                                      return std::optional<Event>(event);
                                  });
    m_desktop->openMissionControl();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QPoint thumbnail = m_desktop->missionControlThumbnails().at(2).accessibilityFrame.center().toPoint();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, thumbnail);
    // Nothing is heard until the scheduler runs, because the click waits in the event stream.
    QVERIFY2(heard.isEmpty(), "a person's click waits for its turn in the event stream");
    m_scheduler->runPending();

    // The pointer moving onto the thumbnail comes first, as with a person's hand.
    heard.removeAll(EventType::MouseMoved);
    QCOMPARE(heard, (QList<EventType>{EventType::LeftMouseDown, EventType::LeftMouseUp}));
    QCOMPARE(m_desktop->scenario().displays.at(0).currentSpace, 2);
    QVERIFY(!m_desktop->isMissionControlOpen());
    QVERIFY(!window.isVisible());

    m_desktop->openMissionControl();
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    m_scheduler->runPending();
    heard.removeAll(EventType::MouseMoved);
    QVERIFY(!m_desktop->isMissionControlOpen());
    // mid(2) skips the mouse-down and mouse-up left over from the click, since heard was never
    // cleared.
    QCOMPARE(heard.mid(2), (QList<EventType>{EventType::KeyDown, EventType::KeyUp}));
}

void tst_HostDrawnWindows::theControlStripActsDirectly()
{
    ControlStripWindow strip(*m_desktop);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // Finds a strip button by its label, or returns null when no button has it.
    const auto button = [&strip](const QString &text) {
        for (QPushButton *candidate : strip.findChildren<QPushButton *>()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        return static_cast<QPushButton *>(nullptr);
    };

    QTest::mouseClick(button(u"Add Space"_qs), Qt::LeftButton);
    QCOMPARE(m_desktop->scenario().displays.at(0).spaces.size(), 4);
    // Ends on index 3, the last of the four desktops.
    QTest::mouseClick(button(u"◀ Space"_qs), Qt::LeftButton);
    QCOMPARE(m_desktop->scenario().displays.at(0).currentSpace, 3);
    QTest::mouseClick(button(u"Mission Control"_qs), Qt::LeftButton);
    QVERIFY(m_desktop->isMissionControlOpen());
    // No events are pending, so the strip acted directly instead of queuing input.
    QCOMPARE(m_desktop->events().pendingCount(), 0);

    // It covers neither the menu bar nor any desktop's thumbnail.
    const QRectF menuBar = m_desktop->statusBar().frame();
    QVERIFY(!menuBar.isEmpty());
    QVERIFY2(!QRectF(strip.frameGeometry()).intersects(menuBar), "over the menu bar");
    for (const MissionControlThumbnail &thumbnail : m_desktop->missionControlThumbnails()) {
        QVERIFY2(!QRectF(strip.frameGeometry()).intersects(thumbnail.accessibilityFrame), "over a thumbnail");
    }
}

QTEST_MAIN(tst_HostDrawnWindows)
#include "tst_HostDrawnWindows.moc"
