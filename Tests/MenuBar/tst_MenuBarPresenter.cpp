#include "MenuBarFixture.h"

#include "PlatformHost/HostControlCommands.h"
#include "PlatformHost/KeyCodes.h"
#include "QuilletKit/MenuBar/StubbedStatusBarAPI.h"
#include "Support/LogCapture.h"

#include <QJsonArray>
#include <QWindow>
#include <QtTest>

using namespace QuilletKit;
using namespace std::chrono_literals;

// The status item over the host's menu bar: one item however often it is started, the badge following the current
// desktop and the setting, one redraw per change and none after stopping, and the popover a click on the item opens
// and the next click closes.
class tst_MenuBarPresenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void startingTwiceLeavesOneItem();
    void clickingTheItemOpensAndClosesThePopover();
    void theBadgeFollowsTheCurrentDesktopAndTheSetting();
    void redrawsOncePerChangeOfWhatTheLabelReadAndNotAfterStop();
    void anItemWithoutButtonIsReportedAndStaysInert();
};

void tst_MenuBarPresenter::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_MenuBarPresenter::startingTwiceLeavesOneItem()
{
    MenuBarFixture f;
    f.start();
    f.observeDesktops();
    f.presenter.start([] { return std::make_unique<QWidget>(); },
                      CurrentDesktopMenuBarLabel(f.runtime.runtime, f.runtime.store));

    QCOMPARE(f.runtime.desktop.statusBar().items().size(), 1);
    QCOMPARE(f.viewsBuilt, 1);
    QCOMPARE(f.item()->button()->accessibilityLabel(), u"Verrow"_qs);
    QCOMPARE(f.toolTip(), u"Desktop 1"_qs);

    f.presenter.stop();
    QVERIFY(f.runtime.desktop.statusBar().items().isEmpty());
    f.presenter.show();
    QVERIFY(!f.presenter.isPopoverShown());
}

void tst_MenuBarPresenter::clickingTheItemOpensAndClosesThePopover()
{
    MenuBarFixture f;
    f.start();
    f.observeDesktops();
    const QRectF item = f.runtime.desktop.statusBar().itemFrame(f.item());

    f.clickItem();
    QWidget *popover = f.presenter.popover();
    QVERIFY(popover->isVisible());
    QCOMPARE(popover->windowHandle()->title(), u"Verrow"_qs);
    // Under the item, on the screen.
    QCOMPARE(popover->y(), 25);
    QVERIFY(popover->geometry().right() < 1920);
    QVERIFY(popover->geometry().left() <= item.center().x());
    QVERIFY(f.runtime.desktop.application().isActive());
    QCOMPARE(f.runtime.desktop.application().keyWindow(), popover->windowHandle());

    // The host lists it among the process's windows.
    PlatformHost::HostControlCommands commands(f.runtime.desktop);
    QJsonObject reply;
    commands.execute(QJsonObject{{u"command"_qs, u"windows"_qs}}, [&reply](const QJsonObject &r) { reply = r; });
    const QJsonArray windows = reply.value(u"windows"_qs).toArray();
    QVERIFY(std::any_of(windows.cbegin(), windows.cend(), [](const QJsonValue &window) {
        return window.toObject().value(u"title"_qs) == u"Verrow"_qs &&
               window.toObject().value(u"objectName"_qs) == u"menuBarPopover"_qs;
    }));

    // The click on the item that closes it does not open it again.
    f.clickItem();
    QVERIFY(!popover->isVisible());
    f.clickItem();
    QVERIFY(popover->isVisible());
    // A click inside keeps it; any click outside closes it.
    f.clickAt(popover->geometry().center());
    QVERIFY(popover->isVisible());
    f.clickAt(QPointF(400, 600));
    QVERIFY(!popover->isVisible());
    QCOMPARE(f.viewsBuilt, 1);
}

void tst_MenuBarPresenter::theBadgeFollowsTheCurrentDesktopAndTheSetting()
{
    MenuBarFixture f;
    f.start();
    // Before the store has seen the strip, the desktop cannot be told.
    QCOMPARE(f.toolTip(), u"Verrow"_qs);
    f.observeDesktops();
    QCOMPARE(f.toolTip(), u"Desktop 1"_qs);

    f.runtime.desktop.switchToSpace(0, 2);
    f.runtime.advance(600ms);
    QCOMPARE(f.toolTip(), u"Desktop 3"_qs);
    QCOMPARE(f.item()->button()->image().deviceIndependentSize().height(), 20.0);

    f.runtime.runtime.setMenuBarPreviewEnabled(false);
    f.runtime.scheduler.runPending();
    QCOMPARE(f.toolTip(), u"Verrow"_qs);
    f.runtime.runtime.setMenuBarPreviewEnabled(true);
    f.runtime.scheduler.runPending();
    QCOMPARE(f.toolTip(), u"Desktop 3"_qs);

    // A name that looks like markup is the item's tool tip as typed.
    const DesktopIdentity third(f.runtime.store.axOverlayRecords().at(2).axHashText);
    f.runtime.runtime.commitEdit(third, u"<i>Mail</i>"_qs, OverlayEditCommitReason::submit, {});
    f.runtime.scheduler.runPending();
    QCOMPARE(f.toolTip(), u"<i>Mail</i>"_qs);
}

void tst_MenuBarPresenter::redrawsOncePerChangeOfWhatTheLabelReadAndNotAfterStop()
{
    RuntimeFixture::Runtime f;
    f.start();
    auto statusBar = std::make_shared<StubbedStatusBarAPI>();
    MenuBarPresenter presenter(statusBar, f.scheduler);
    presenter.start({}, CurrentDesktopMenuBarLabel(f.runtime, f.store));
    const StatusBarAPI::ItemId item = *presenter.statusItem();
    const auto redraws = [&statusBar, item] { return statusBar->items().value(item).imageCount; };
    QCOMPARE(redraws(), 1);

    // Drawn on a later turn, once for changes that come together.
    f.runtime.setMenuBarPreviewEnabled(false);
    f.runtime.setMenuBarPreviewEnabled(true);
    f.runtime.setMenuBarPreviewEnabled(false);
    QCOMPARE(redraws(), 1);
    f.scheduler.runPending();
    QCOMPARE(redraws(), 2);
    QCOMPARE(statusBar->items().value(item).toolTip, u"Verrow"_qs);

    // With the preview off the label read only the setting: the desktop's records changing redraws nothing.
    f.desktop.openMissionControl();
    f.advance(100ms);
    f.desktop.closeMissionControl();
    f.advance(1000ms);
    QVERIFY(!f.store.axOverlayRecords().isEmpty());
    QCOMPARE(redraws(), 2);

    f.runtime.setMenuBarPreviewEnabled(true);
    f.scheduler.runPending();
    QCOMPARE(redraws(), 3);
    QCOMPARE(statusBar->items().value(item).toolTip, u"Desktop 1"_qs);
    // Now the current desktop and its record are read: a rename of it redraws once.
    f.runtime.commitEdit(DesktopIdentity(f.store.axOverlayRecords().first().axHashText), u"Mail"_qs,
                         OverlayEditCommitReason::submit, {});
    f.scheduler.runPending();
    QCOMPARE(redraws(), 4);
    QCOMPARE(statusBar->items().value(item).toolTip, u"Mail"_qs);

    presenter.stop();
    QVERIFY(statusBar->items().isEmpty());
    f.runtime.setMenuBarPreviewEnabled(false);
    f.desktop.switchToSpace(0, 1);
    f.advance(1000ms);
    QVERIFY(statusBar->items().isEmpty());
}

void tst_MenuBarPresenter::anItemWithoutButtonIsReportedAndStaysInert()
{
    MenuBarFixture f;
    PlatformHost::Scenario scenario = f.runtime.desktop.scenario();
    scenario.statusItemsHaveButtons = false;
    f.runtime.desktop.loadScenario(scenario);
    TestSupport::LogCapture log;

    f.start();
    f.start();

    QCOMPARE(log.linesOf(u"MenuBarPresenter"_qs), QStringList{u"MenuBarPresenter: Status item has no button"_qs});
    QCOMPARE(f.runtime.desktop.statusBar().items().size(), 1);
    QVERIFY(!f.item()->button());
    QCOMPARE(f.viewsBuilt, 0);
    f.presenter.show();
    QVERIFY(!f.presenter.isPopoverShown());
}

QTEST_MAIN(tst_MenuBarPresenter)
#include "tst_MenuBarPresenter.moc"
