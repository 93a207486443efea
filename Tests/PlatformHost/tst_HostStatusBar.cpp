#include "PlatformHost/HostControlCommands.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/StatusBar.h"
#include "PlatformHost/StatusBarWindow.h"
#include "Support/VirtualScheduler.h"

#include <QApplication>
#include <QJsonArray>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>
#include <QtTest>

using namespace PlatformHost;
using namespace std::chrono_literals;

namespace {

// Two displays side by side, the second with a taller menu bar of its own.
QByteArray twoMenuBars(bool itemsHaveButtons = true)
{
    // The %1 takes "true" or "false". The first display gives no frame and no menuBarHeight, so it
    // takes the defaults the tests expect: a 1920 by 1080 frame at the origin and a 25 high bar.
    // The second display is 280 shorter than the first.
    return QStringLiteral(R"({"statusItemsHaveButtons": %1, "displays": [
        {"frame": [0, 0, 1920, 1080], "spaces": [{}]},
        {"frame": [1920, 0, 1280, 800], "menuBarHeight": 30, "spaces": [{}]}]})")
        .arg(itemsHaveButtons ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

// The device pixel ratio decides the item's width in points as pixels divided by ratio. For
// example, 20 pixels at 2.0 gives a 10 wide item.
QImage imageOf(QSize pixels, qreal ratio = 1.0)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::red);
    return image;
}

QRectF rectangle(const QJsonValue &value)
{
    const QJsonArray numbers = value.toArray();
    return QRectF(numbers.at(0).toDouble(), numbers.at(1).toDouble(), numbers.at(2).toDouble(),
                  numbers.at(3).toDouble());
}

// Closes on a press outside, as every pop-up does; asks for no replay of that press when told to, as a combo box's
// list does.
class NoReplayPopup : public QWidget
{
public:
    explicit NoReplayPopup(bool noReplay)
        : QWidget(nullptr, Qt::Popup)
        , m_noReplay(noReplay)
    {}

protected:
    // The event position is local to the widget, so rect() tells a press inside from one outside.
    // The attribute must be set before the base handler runs, because for a Qt::Popup that handler
    // closes the pop-up, and Qt checks WA_NoMouseReplay when deciding whether to replay the press
    // to the window beneath.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (m_noReplay && !rect().contains(event->position().toPoint())) {
            setAttribute(Qt::WA_NoMouseReplay);
        }
        QWidget::mousePressEvent(event);
    }

private:
    // Fixed at construction: when true, only presses outside the pop-up set the no-replay
    // attribute.
    bool m_noReplay;
};

} // namespace

// The stand-in's menu bar: where its status items stand, what a click on one calls through the event stream, how
// the control socket lists them, and how an open pop-up of ours takes a press outside it.
class tst_HostStatusBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void itemsStandRightAlignedInCreationOrderOnTheActiveDisplay();
    void aClickOnAnItemCallsItsActionOnce();
    void theControlSocketListsTheItems();
    void itemsComeWithoutButtonsWhenTheScenarioSaysSo();
    void aHoveredItemShowsItsToolTipAsTyped();
    void aPressOutsideAnOpenPopupClosesIt_data();
    void aPressOutsideAnOpenPopupClosesIt();
    void missionControlOpeningClosesAnOpenPopup();

private:
    void load(const QByteArray &json);
    void click(const QPointF &point);

    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<SimulatedDesktop> m_desktop;
};

// The scheduler comes first because load hands it by reference to the desktop it builds.
void tst_HostStatusBar::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    load(twoMenuBars());
}

// The desktop goes before the scheduler it was built on, the reverse of the order in which they
// were made.
void tst_HostStatusBar::cleanup()
{
    m_desktop.reset();
    m_scheduler.reset();
}

void tst_HostStatusBar::load(const QByteArray &json)
{
    QString error;
    const std::optional<Scenario> scenario = Scenario::fromJson(json, &error);
    // On failure, the loader's own message is printed and load returns without building a desktop.
    QVERIFY2(scenario, qPrintable(error));
    // The earlier desktop is destroyed before the new one is constructed, so no more than one
    // exists at a time.
    m_desktop.reset();
    m_desktop = std::make_unique<SimulatedDesktop>(*scenario, *m_scheduler);
}

void tst_HostStatusBar::click(const QPointF &point)
{
    m_desktop->events().simulate_click(point);
    // Event delivery is scheduled, so without this step the click would not yet have reached the
    // bar when the caller checks.
    m_scheduler->advanceBy(10ms);
}

void tst_HostStatusBar::itemsStandRightAlignedInCreationOrderOnTheActiveDisplay()
{
    StatusBar &bar = m_desktop->statusBar();
    QCOMPARE(bar.frame(), QRectF(0, 0, 1920, 25));

    StatusItem *first = bar.statusItem();
    bar.setImage(first, imageOf(QSize(30, 20)));
    StatusItem *fixed = bar.statusItem(50);
    StatusItem *sharp = bar.statusItem();
    // Twice the pixels on a double-density image: as wide as its points.
    bar.setImage(sharp, imageOf(QSize(20, 32), 2.0));

    // Items stack leftward from the right edge in creation order. first is 30 wide and takes 1890
    // to 1920. fixed is 50 wide and takes 1840 to 1890. sharp is 10 points wide and takes 1830 to
    // 1840.
    QCOMPARE(bar.itemFrame(first), QRectF(1890, 0, 30, 25));
    QCOMPARE(bar.itemFrame(fixed), QRectF(1840, 0, 50, 25));
    QCOMPARE(bar.itemFrame(sharp), QRectF(1830, 0, 10, 25));

    bar.removeStatusItem(first);
    // The gap closes: fixed moves right to 1920 - 50 = 1870. A removed item answers an empty
    // rectangle.
    QCOMPARE(bar.itemFrame(fixed), QRectF(1870, 0, 50, 25));
    QCOMPARE(bar.itemFrame(first), QRectF());

    QSignalSpy changed(&bar, &StatusBar::changed);
    m_desktop->setActiveDisplay(1);
    QVERIFY(!changed.isEmpty());
    // Platform frames are bottom-aligned: the shorter display's top edge lies 280 pixels down.
    QCOMPARE(bar.frame(), QRectF(1920, 280, 1280, 30));
    QCOMPARE(bar.screenFrame(), QRectF(1920, 280, 1280, 800));
    // The layout follows the new display: its right edge is 1920 + 1280 = 3200, fixed takes 3150
    // to 3200, and sharp is left of it at 3140.
    QCOMPARE(bar.itemFrame(sharp), QRectF(3140, 280, 10, 30));
}

void tst_HostStatusBar::aClickOnAnItemCallsItsActionOnce()
{
    StatusBar &bar = m_desktop->statusBar();
    StatusItem *item = bar.statusItem();
    bar.setImage(item, imageOf(QSize(40, 20)));
    int clicks = 0;
    bar.setAction(item, [&clicks] { ++clicks; });
    const QPointF centre = bar.itemFrame(item).center();

    m_desktop->application().activate();
    // Lets the activation take effect before the click, so the isActive check afterwards tests the
    // click and not the activation.
    m_scheduler->runPending();
    click(centre);
    QCOMPARE(clicks, 1);
    // The menu bar is the system's: a press there leaves our application active.
    QVERIFY(m_desktop->application().isActive());

    // Pressed on the item, released beside it: no click.
    m_desktop->events().simulate_mouse(EventType::LeftMouseDown, centre);
    // The release lands away from the item, so this press and release count as no click. The later
    // click at (100, 10) falls on bare bar.
    m_desktop->events().simulate_mouse(EventType::LeftMouseUp, QPointF(100, 10));
    m_scheduler->advanceBy(10ms);
    click(QPointF(100, 10));
    QCOMPARE(clicks, 1);

    // An action may take its own item away.
    bar.setAction(item, [&bar, item, &clicks] {
        ++clicks;
        bar.removeStatusItem(item);
    });
    click(centre);
    QCOMPARE(clicks, 2);
    QVERIFY(bar.items().isEmpty());
}

void tst_HostStatusBar::theControlSocketListsTheItems()
{
    StatusBar &bar = m_desktop->statusBar();
    StatusItem *item = bar.statusItem();
    bar.setImage(item, imageOf(QSize(64, 20)));
    bar.setAccessibilityLabel(item, u"Verrow"_qs);
    // Tool tips are plain text: a name that looks like markup is listed as typed.
    bar.setToolTip(item, u"<b>Work</b>"_qs);

    HostControlCommands commands(*m_desktop);
    QJsonObject reply;
    // The reply callback has already run by the time execute returns, since reply is read straight
    // after.
    commands.execute(QJsonObject{{u"command"_qs, u"status-items"_qs}}, [&reply](const QJsonObject &r) { reply = r; });

    QCOMPARE(reply.value(u"ok"_qs), true);
    QCOMPARE(rectangle(reply.value(u"menuBar"_qs)), QRectF(0, 0, 1920, 25));
    const QJsonArray items = reply.value(u"statusItems"_qs).toArray();
    QCOMPARE(items.size(), 1);
    const QJsonObject listed = items.at(0).toObject();
    QCOMPARE(listed.value(u"accessibilityLabel"_qs), u"Verrow"_qs);
    QCOMPARE(listed.value(u"toolTip"_qs), u"<b>Work</b>"_qs);
    // imageSize is in pixels. The geometry puts the 64 wide item against the right edge: 1920 - 64
    // = 1856.
    QCOMPARE(listed.value(u"imageSize"_qs).toArray(), (QJsonArray{64, 20}));
    QCOMPARE(rectangle(listed.value(u"geometry"_qs)), QRectF(1856, 0, 64, 25));
    QCOMPARE(listed.value(u"hasButton"_qs), true);
}

void tst_HostStatusBar::itemsComeWithoutButtonsWhenTheScenarioSaysSo()
{
    // Replaces the desktop that init built with one whose status items have no buttons.
    load(twoMenuBars(false));
    StatusBar &bar = m_desktop->statusBar();
    StatusItem *item = bar.statusItem();
    QVERIFY(!item->button());
    int clicks = 0;
    bar.setImage(item, imageOf(QSize(40, 20)));
    bar.setAction(item, [&clicks] { ++clicks; });
    // This is where a button at the right edge would stand. With no button, the action is not
    // called and the item takes no width.
    click(QPointF(1915, 10));
    QCOMPARE(clicks, 0);
    QCOMPARE(bar.itemFrame(item).width(), 0.0);

    HostControlCommands commands(*m_desktop);
    QJsonObject reply;
    commands.execute(QJsonObject{{u"command"_qs, u"status-items"_qs}}, [&reply](const QJsonObject &r) { reply = r; });
    const QJsonObject listed = reply.value(u"statusItems"_qs).toArray().at(0).toObject();
    QCOMPARE(listed.value(u"hasButton"_qs), false);
    // No tool tip was set, so the key is left out of the listing rather than sent empty.
    QVERIFY(!listed.contains(u"toolTip"_qs));
}

void tst_HostStatusBar::aHoveredItemShowsItsToolTipAsTyped()
{
    StatusBarWindow window(*m_desktop);
    QVERIFY(window.isVisible());
    QCOMPARE(window.geometry(), QRect(0, 0, 1920, 25));
    StatusBar &bar = m_desktop->statusBar();
    StatusItem *item = bar.statusItem();
    bar.setImage(item, imageOf(QSize(64, 20)));
    // Markup and an ampersand together. The tool tip's text is parsed as HTML below, so its plain
    // text only equals this string if the bar escaped it.
    bar.setToolTip(item, u"<b>Work</b> & play"_qs);

    m_desktop->events().simulate_mouse(EventType::MouseMoved, bar.itemFrame(item).center());
    m_scheduler->advanceBy(10ms);

    QVERIFY(QToolTip::isVisible());
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), u"<b>Work</b> & play"_qs);
}

void tst_HostStatusBar::aPressOutsideAnOpenPopupClosesIt_data()
{
    QTest::addColumn<bool>("noReplay");
    QTest::addColumn<int>("expectedClicks");
    // With no replay, the press that closes the pop-up goes no further and the item's action is
    // not called. With replay, the press also reaches the item and gives one click.
    QTest::newRow("a pop-up that asks for no replay takes the press") << true << 0;
    QTest::newRow("a pop-up that replays it lets it through") << false << 1;
}

void tst_HostStatusBar::aPressOutsideAnOpenPopupClosesIt()
{
    QFETCH(bool, noReplay);
    QFETCH(int, expectedClicks);
    StatusBar &bar = m_desktop->statusBar();
    StatusItem *item = bar.statusItem();
    bar.setImage(item, imageOf(QSize(40, 20)));
    int clicks = 0;
    bar.setAction(item, [&clicks] { ++clicks; });

    NoReplayPopup popup(noReplay);
    // Sits just below the 25 high bar. The item, 40 wide at the right edge, lies above the pop-up
    // and outside it.
    popup.setGeometry(1700, 25, 200, 100);
    popup.show();
    QVERIFY(popup.isVisible());

    // A press inside the pop-up leaves it open.
    click(QPointF(1750, 60));
    QVERIFY(popup.isVisible());

    // This press on the item is outside the pop-up, so the pop-up closes. Whether the action also
    // runs depends on replay.
    click(bar.itemFrame(item).center());
    QVERIFY(!popup.isVisible());
    QCOMPARE(clicks, expectedClicks);
}

void tst_HostStatusBar::missionControlOpeningClosesAnOpenPopup()
{
    // A pop-up within a pop-up, as a list opened from the popover.
    NoReplayPopup popup(true);
    popup.setGeometry(1700, 25, 200, 100);
    popup.show();
    NoReplayPopup inner(true);
    inner.setGeometry(1720, 60, 100, 50);
    inner.show();
    // Both pop-ups are open and inner is on top, so opening Mission Control must close the whole
    // stack, not only the active pop-up.
    QCOMPARE(QApplication::activePopupWidget(), &inner);

    m_desktop->openMissionControl();

    QVERIFY(!inner.isVisible());
    QVERIFY(!popup.isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

QTEST_MAIN(tst_HostStatusBar)
#include "tst_HostStatusBar.moc"
