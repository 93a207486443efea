/*
 * Tests input against the simulated Mission Control on a scenario of two displays, each with three
 * desktops holding one window. Each test builds the desktop through open, because scenarios vary.
 * It then sends mouse or key events through EventServices, or acts through Accessibility, and
 * drains the scheduler. The checks cover current spaces, space counts, whether Mission Control is
 * open and the recorded Dock presses. Points are taken from MissionControlLayout::compute and
 * missionControlThumbnails, so the tests follow the computed layout rather than fixed coordinates.
 */
#include "PlatformHost/SimulatedDesktop.h"

#include "Support/VirtualScheduler.h"

#include <QtTest>

using namespace PlatformHost;
using namespace std::chrono_literals;

namespace {

// With the default dockHeight of 0 there is no Dock strip unless a test asks for one.
Scenario twoDisplays(qreal dockHeight = 0)
{
    GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 3;
    options.windowsPerDesktop = 1;
    options.dockHeight = dockHeight;
    return Scenario::generate(options);
}

} // namespace

class tst_HostMissionControlInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void clicksOnMissionControl_data();
    void clicksOnMissionControl();
    void escapeClosesMissionControlUnlessWeHaveTheKeys();
    void windowHeldBesideTheRow_data();
    void windowHeldBesideTheRow();
    void dockItemsAreElementsAndPressesAreRecorded();
    void pressingAThumbnailThroughAccessibility();

private:
    void open(const Scenario &scenario);
    MissionControlThumbnail thumbnail(int display, int space) const;
    QRectF windowPreview(int display) const;

    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<SimulatedDesktop> m_desktop;
};

// Only the scheduler is made here; each test picks its scenario and builds the desktop through
// open.
void tst_HostMissionControlInput::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
}

void tst_HostMissionControlInput::cleanup()
{
    m_desktop.reset();
    m_scheduler.reset();
}

// Replaces any earlier desktop and leaves Mission Control open.
void tst_HostMissionControlInput::open(const Scenario &scenario)
{
    m_desktop = std::make_unique<SimulatedDesktop>(scenario, *m_scheduler);
    m_desktop->openMissionControl();
}

// Linear search over the live thumbnails; a default-constructed thumbnail is returned when no
// display/space pair matches.
MissionControlThumbnail tst_HostMissionControlInput::thumbnail(int display, int space) const
{
    for (const MissionControlThumbnail &candidate : m_desktop->missionControlThumbnails()) {
        if (candidate.displayIndex == display && candidate.spaceIndex == space) {
            return candidate;
        }
    }
    return MissionControlThumbnail{};
}

QRectF tst_HostMissionControlInput::windowPreview(int display) const
{
    // value(0) yields a default window instead of failing when the display has no windows.
    return MissionControlLayout::compute(m_desktop->scenario()).displays.at(display).windows.value(0).frame;
}

// Targets read "kind display[.space]": "thumbnail 1.2" is display 1, space 2, while "add 1" and
// "backdrop 0" name only a display.
void tst_HostMissionControlInput::clicksOnMissionControl_data()
{
    QTest::addColumn<QString>("pressOn");
    QTest::addColumn<QString>("releaseOn");
    QTest::addColumn<QList<int>>("currentSpaces");
    QTest::addColumn<int>("spacesOnSecondDisplay");
    QTest::addColumn<bool>("stillOpen");

    QTest::newRow("a thumbnail switches to its Space and closes")
        << u"thumbnail 1.2"_qs << u"thumbnail 1.2"_qs << QList<int>{0, 2} << 3 << false;
    QTest::newRow("pressed on one thumbnail, released on another: nothing")
        << u"thumbnail 1.2"_qs << u"thumbnail 1.1"_qs << QList<int>{0, 0} << 3 << true;
    QTest::newRow("the add button adds a desktop and stays open")
        << u"add 1"_qs << u"add 1"_qs << QList<int>{0, 0} << 4 << true;
    QTest::newRow("the backdrop closes without switching")
        << u"backdrop 0"_qs << u"backdrop 0"_qs << QList<int>{0, 0} << 3 << false;
}

void tst_HostMissionControlInput::clicksOnMissionControl()
{
    QFETCH(QString, pressOn);
    QFETCH(QString, releaseOn);
    QFETCH(QList<int>, currentSpaces);
    QFETCH(int, spacesOnSecondDisplay);
    QFETCH(bool, stillOpen);

    open(twoDisplays());
    const MissionControlLayout layout = MissionControlLayout::compute(m_desktop->scenario());
    // "thumbnail 1.2" splits into "thumbnail" and "1.2", and then into indices 1 and 2, giving the
    // centre of that thumbnail's accessibility frame. For the other kinds the last part is the
    // display index into the layout.
    const auto pointOf = [&](const QString &target) {
        const QStringList parts = target.split(u' ');
        if (parts.first() == u"thumbnail"_qs) {
            const QStringList indices = parts.last().split(u'.');
            return thumbnail(indices.first().toInt(), indices.last().toInt()).accessibilityFrame.center();
        }
        const MissionControlLayout::DisplayLayout &display = layout.displays.at(parts.last().toInt());
        if (parts.first() == u"add"_qs) {
            return display.addButton.center();
        }
        // The backdrop point lies 10 units in from the display's bottom-left corner.
        return QPointF(display.display.left() + 10, display.display.bottom() - 10);
    };
    EventServices &events = m_desktop->events();
    // Press and release are posted as separate HID events so they can land on different targets.
    events.post(TapLocation::HID,
                *events.createMouseEvent(std::nullopt, EventType::LeftMouseDown, pointOf(pressOn), MouseButton::Left));
    events.post(TapLocation::HID,
                *events.createMouseEvent(std::nullopt, EventType::LeftMouseUp, pointOf(releaseOn), MouseButton::Left));
    m_scheduler->runPending();

    const Scenario scenario = m_desktop->scenario();
    // In the first row, display 1 switches to space 2 while display 0 stays at 0.
    QCOMPARE((QList<int>{scenario.displays.at(0).currentSpace, scenario.displays.at(1).currentSpace}), currentSpaces);
    QCOMPARE(scenario.displays.at(1).spaces.size(), spacesOnSecondDisplay);
    QCOMPARE(m_desktop->isMissionControlOpen(), stillOpen);
}

void tst_HostMissionControlInput::escapeClosesMissionControlUnlessWeHaveTheKeys()
{
    open(twoDisplays());
    EventServices &events = m_desktop->events();
    Application &application = m_desktop->application();

    // Our application took the keys (as an edit in Mission Control does): Escape is ours, Mission Control stays.
    QStringList monitored;
    application.addLocalKeyDownMonitor([&monitored](const Event &event) -> std::optional<Event> {
        monitored.append(event.unicodeString);
        return event;
    });
    // Activating our application gives it the keys, so Escape reaches the local monitor instead of
    // closing Mission Control.
    application.activate();
    events.simulate_keyStroke(*keyStrokeForName(u"Escape"_qs));
    m_scheduler->runPending();
    QVERIFY(m_desktop->isMissionControlOpen());
    QCOMPARE(monitored, QStringList{u"\x1b"_qs});

    // Another letter goes nowhere once Mission Control has the keys; Escape closes it.
    application.resignActive();
    events.simulate_typing(u"x"_qs);
    m_scheduler->runPending();
    QVERIFY(m_desktop->isMissionControlOpen());
    // The lower-case name is also resolved by keyStrokeForName.
    events.simulate_keyStroke(*keyStrokeForName(u"escape"_qs));
    m_scheduler->runPending();
    QVERIFY(!m_desktop->isMissionControlOpen());
    // The monitor heard only the first Escape; after resignActive, neither the x nor the second
    // Escape reached it.
    QCOMPARE(monitored.size(), 1);
}

void tst_HostMissionControlInput::windowHeldBesideTheRow_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("heldMilliseconds");
    QTest::addColumn<bool>("addsDesktop");

    // 400 ms is held past the point where the insertion preview appears, and 100 ms is released
    // before it.
    QTest::newRow("right of the row, held past the preview") << u"right"_qs << 400 << true;
    QTest::newRow("left of the row, held past the preview") << u"left"_qs << 400 << true;
    QTest::newRow("released before the preview shows") << u"right"_qs << 100 << false;
}

void tst_HostMissionControlInput::windowHeldBesideTheRow()
{
    QFETCH(QString, side);
    QFETCH(int, heldMilliseconds);
    QFETCH(bool, addsDesktop);

    open(twoDisplays());
    // The drop zone sits on display 1, beside its thumbnail row.
    const InsertionPreview zone{1, side == u"left"_qs ? InsertionPreview::Side::Left : InsertionPreview::Side::Right};
    const QRectF zoneFrame = MissionControlLayout::compute(m_desktop->scenario()).dropZone(zone);
    QVERIFY(!zoneFrame.isEmpty());
    const QRectF before = thumbnail(1, 0).accessibilityFrame;
    const quint32 wid = m_desktop->scenario().displays.at(0).spaces.at(0).windows.at(0).wid;

    EventServices &events = m_desktop->events();
    const auto post = [&](EventType type, const QPointF &point) {
        events.post(TapLocation::HID, *events.createMouseEvent(std::nullopt, type, point, MouseButton::Left));
    };
    // Press on display 0's first window preview, drag a little, then drag into the zone. The
    // preview must not appear during this drain, only after virtual time passes.
    post(EventType::LeftMouseDown, windowPreview(0).center());
    post(EventType::LeftMouseDragged, windowPreview(0).center() + QPointF(40, -40));
    post(EventType::LeftMouseDragged, zoneFrame.center());
    m_scheduler->runPending();
    QCOMPARE(m_desktop->insertionPreview(), std::nullopt);

    // Advancing the virtual clock lets the hold timer fire, or not, before the release.
    m_scheduler->advanceBy(std::chrono::milliseconds(heldMilliseconds));
    if (addsDesktop) {
        QCOMPARE(m_desktop->insertionPreview(), zone);
        // While the preview shows, display 1's first thumbnail slides by half its width, rounded:
        // right for a left-side insert and left for a right-side one.
        const qreal shift = thumbnail(1, 0).accessibilityFrame.x() - before.x();
        QCOMPARE(std::abs(shift), std::round(before.width() / 2));
        QCOMPARE(shift > 0, zone.side == InsertionPreview::Side::Left);
    }
    // With a preview showing, the release moves the window to a new last desktop on display 1 and
    // empties its old space. Without one, the spaces stay as they were.
    post(EventType::LeftMouseUp, zoneFrame.center());
    m_scheduler->runPending();

    const HostDisplay second = m_desktop->scenario().displays.at(1);
    QCOMPARE(second.spaces.size(), addsDesktop ? 4 : 3);
    QCOMPARE(second.spaces.last().windows.size() == 1 && second.spaces.last().windows.first().wid == wid, addsDesktop);
    QCOMPARE(m_desktop->scenario().displays.at(0).spaces.at(0).windows.isEmpty(), addsDesktop);
    QCOMPARE(m_desktop->insertionPreview(), std::nullopt);
    // After the drop, the thumbnail returns to the computed layout frame with no leftover shift,
    // and Mission Control stays open.
    QCOMPARE(thumbnail(1, 0).accessibilityFrame,
             MissionControlLayout::compute(m_desktop->scenario()).displays.at(1).thumbnails.first().frame);
    QVERIFY(m_desktop->isMissionControlOpen());
}

void tst_HostMissionControlInput::dockItemsAreElementsAndPressesAreRecorded()
{
    open(twoDisplays(64));
    const DockLayout dock = m_desktop->dock().layout();
    QCOMPARE(dock.items.size(), HostDock::standardItems().size());
    // The strip spans the full 1920-wide first display at its bottom, 64 high.
    QCOMPARE(dock.strip, QRectF(0, 1080 - 64, 1920, 64));
    // The Dock lies outside the visible frame, under the desktop's other clicks.
    QCOMPARE(m_desktop->screens().screens().first().visibleFrame, QRectF(0, 64, 1920, 1080 - 64 - 25));

    const Accessibility &accessibility = m_desktop->accessibility();
    // The test treats the first running application as the Dock and hit-tests inside its element
    // by position.
    const RunningApplication dockApplication = m_desktop->workspace().runningApplications().first();
    const QPointF second = dock.items.at(1).frame.center();
    std::optional<Element> hit;
    QCOMPARE(accessibility.copyElementAtPosition(accessibility.createApplication(dockApplication.pid),
                                                 float(second.x()), float(second.y()), &hit),
             AXErrorCode::Success);
    QVERIFY(hit);
    std::optional<Value> role;
    accessibility.copyAttributeValue(*hit, u"AXRole"_qs, &role);
    QCOMPARE(role->toString(), u"AXDockItem"_qs);

    const auto presses = m_desktop->dock().track_presses();
    // Dock items refuse AXShowMenu but accept AXPress, and the press closes Mission Control.
    QCOMPARE(accessibility.performAction(*hit, u"AXShowMenu"_qs), AXErrorCode::ActionUnsupported);
    QCOMPARE(accessibility.performAction(*hit, u"AXPress"_qs), AXErrorCode::Success);
    QVERIFY(!m_desktop->isMissionControlOpen());

    m_desktop->openMissionControl();
    // After reopening, clicking item 2 closes it again. In the recorded presses, the third field
    // is true for the accessibility press and false for the click.
    m_desktop->events().simulate_click(dock.items.at(2).frame.center());
    m_scheduler->runPending();
    QVERIFY(!m_desktop->isMissionControlOpen());
    QCOMPARE(presses->items(),
             (QList<DockPress>{DockPress{1, dock.items.at(1).item, true}, DockPress{2, dock.items.at(2).item, false}}));

    // The Dock's element outlives Mission Control's tree; the gap between items is no item.
    QCOMPARE(accessibility.performAction(*hit, u"AXPress"_qs), AXErrorCode::Success);
    // This point is 2 units right of item 0's right edge, at item 1's height: a gap, so the click
    // records nothing, and only the repeated accessibility press raises the count to 3.
    m_desktop->events().simulate_click(QPointF(dock.items.at(0).frame.right() + 2, second.y()));
    m_scheduler->runPending();
    QCOMPARE(presses->items().size(), 3);
}

void tst_HostMissionControlInput::pressingAThumbnailThroughAccessibility()
{
    open(twoDisplays());
    const Accessibility &accessibility = m_desktop->accessibility();
    const Element target = thumbnail(0, 2).element;
    m_desktop->setProcessTrusted(false);
    // An untrusted process gets APIDisabled, and the press changes nothing.
    QCOMPARE(accessibility.performAction(target, u"AXPress"_qs), AXErrorCode::APIDisabled);
    m_desktop->setProcessTrusted(true);

    QCOMPARE(accessibility.performAction(target, u"AXPress"_qs), AXErrorCode::Success);
    QCOMPARE(m_desktop->scenario().displays.at(0).currentSpace, 2);
    QVERIFY(!m_desktop->isMissionControlOpen());
    // Once Mission Control closes, the thumbnail's element is gone, so pressing it again returns
    // InvalidElement.
    QCOMPARE(accessibility.performAction(target, u"AXPress"_qs), AXErrorCode::InvalidElement);
}

QTEST_GUILESS_MAIN(tst_HostMissionControlInput)
#include "tst_HostMissionControlInput.moc"
