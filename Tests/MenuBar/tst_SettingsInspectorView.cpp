/*
 * Drives the settings page through a simulated desktop host and checks that each control reaches
 * the runtime, the user defaults, the login item, the pointer interception or the updater, and
 * that each control also shows changes made elsewhere. A scripted updater lets each case choose
 * whether starting fails and whether checking is allowed. SettingsOnTheDesktop builds the runtime
 * fixture, an update controller that owns that updater, and the host, and can show the page.
 * Helpers count dividers, find card buttons by text and read foreground colours. Scroll cases set
 * a screen-height source before showing the page, then let events run so the page measures its
 * list.
 */
#include "HostScript.h"
#include "Runtime/RuntimeFixture.h"

#include "QuilletKit/MenuBar/Inspectors/MissionControlWorkaroundToolbox.h"
#include "QuilletKit/MenuBar/Inspectors/SettingsCard.h"
#include "QuilletKit/MenuBar/Inspectors/SettingsInspectorView.h"
#include "QuilletKit/MenuBar/Inspectors/SwitchToggle.h"
#include "QuilletKit/Runtime/AppUpdateController.h"

#include "Corvane/PlatformStyle.h"
#include "Corvane/SymbolIcon.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;
using namespace RuntimeFixture;

namespace {

// An updater whose every answer the test sets.
class ScriptedUpdater final : public AppUpdating
{
public:
    // Keeps the delegate it was given, so a case can later report an update or the end of a
    // session through it as the real updater would.
    void setDelegate(AppUpdaterDelegate *given) override { delegate = given; }
    // Fails only when startFailure holds a message, copying that message through errorString;
    // otherwise starting always succeeds.
    bool start(QString *errorString) override
    {
        if (startFailure) {
            *errorString = *startFailure;
            return false;
        }
        return true;
    }
    // Only counts, so a case can tell whether a click on the check card actually reached the
    // updater.
    void checkForUpdates() override { ++checkCount; }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automaticChecks; }
    // Emits the change signal after storing the flag, so anything watching the updater re-reads it
    // rather than keeping a stale switch position.
    void setAutomaticallyChecksForUpdates(bool enabled) override
    {
        automaticChecks = enabled;
        Q_EMIT automaticallyChecksForUpdatesChanged();
    }
    // Both stores the flag and emits canCheckForUpdatesChanged; updateRowsFollowTheUpdater flips
    // it after the page is built to show that the page follows the signal without being reopened.
    void setCanCheck(bool can)
    {
        canCheck = can;
        Q_EMIT canCheckForUpdatesChanged();
    }

    // While empty, start() succeeds; a case sets it before calling the controller's start().
    std::optional<QString> startFailure;
    AppUpdaterDelegate *delegate = nullptr;
    bool canCheck = true;
    // Starts on, so one click on the notifications switch turns it off; if the click never reaches
    // the updater, it stays on.
    bool automaticChecks = true;
    int checkCount = 0;
};

// The runtime over the simulated desktop with a scripted updater, and the settings page over both, up on the
// desktop where the host's input reaches it.
struct SettingsOnTheDesktop
{
    // Major version 26 unless given, which hides the toolbox; passing showPage false lets a case
    // configure the page (for example its screen-height source) before it is built and shown.
    explicit SettingsOnTheDesktop(int operatingSystemMajorVersion = 26, bool showPage = true)
        : f(Options{4, 1, operatingSystemMajorVersion, {}, {}, false})
        , updater(new ScriptedUpdater)
        , updateController(std::unique_ptr<AppUpdating>(updater))
        , host(f.desktop, f.scheduler)
    {
        if (showPage) {
            show();
        }
    }

    void show()
    {
        // Builds a new page each time, replacing any earlier one, over the same runtime and
        // controller.
        page = std::make_unique<SettingsInspectorView>(f.runtime, updateController);
        HostScript::show(*page);
    }

    Runtime f;
    ScriptedUpdater *updater;
    AppUpdateController updateController;
    HostScript host;
    // Declared last so it is destroyed first, before the host, controller and runtime it was built
    // over.
    std::unique_ptr<SettingsInspectorView> page;
};

// Counts only direct children of the scroll area's content that are horizontal lines, so dividers
// nested deeper inside other widgets are not counted.
int dividerCount(const SettingsInspectorView &page)
{
    int count = 0;
    for (const QFrame *frame : page.scrollArea()->widget()->findChildren<QFrame *>(Qt::FindDirectChildrenOnly)) {
        count += frame->frameShape() == QFrame::HLine ? 1 : 0;
    }
    return count;
}

// Returns the first card button whose text matches exactly, or nullptr when none does.
SettingsCardButton *cardButton(const SettingsInspectorView &page, const QString &text)
{
    for (SettingsCardButton *candidate : page.findChildren<SettingsCardButton *>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

// Reads the WindowText palette role, which is where the page's title colours are compared.
QColor foreground(const QWidget &widget)
{
    return widget.palette().color(QPalette::WindowText);
}

} // namespace

// The settings page as a person uses it: clicks arrive through the desktop host, and what they change is read
// back from the runtime, its user defaults, the login item and the pointer interception.
class tst_SettingsInspectorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void toolboxOnlyOnVersion27_data();
    void toolboxOnlyOnVersion27();
    void workaroundSwitchesReachTheDefaultsAndThePointerInterception();
    void menuBarNameCheckboxSetsAndFollowsTheRuntime();
    void launchAtStartupCardTogglesTheLoginItem();
    void updateRowsFollowTheUpdater_data();
    void updateRowsFollowTheUpdater();
    void anAvailableUpdateTurnsTheCheckCardBlue();
    void backAsksToLeaveAndChangesNothing();
    void scrollHeightCap_data();
    void scrollHeightCap();
    void scrollAreaIsTheListCappedByTheScreen_data();
    void scrollAreaIsTheListCappedByTheScreen();
    void everyVisitStartsAt600();
};

void tst_SettingsInspectorView::initTestCase()
{
    // Qt's test mode points standard locations at test-only directories, so stored preferences do
    // not touch the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_SettingsInspectorView::toolboxOnlyOnVersion27_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("toolbox");

    // Only major version 27 gets the toolbox; the versions just below and above it do not.
    QTest::newRow("26") << 26 << false;
    QTest::newRow("27") << 27 << true;
    QTest::newRow("28") << 28 << false;
}

void tst_SettingsInspectorView::toolboxOnlyOnVersion27()
{
    QFETCH(int, version);
    QFETCH(bool, toolbox);

    SettingsOnTheDesktop s(version);

    // Looked up by object name; the toolbox and every workaround switch are listed only on version
    // 27.
    QCOMPARE(s.host.isListed(QStringLiteral("settings.v27Toolbox")), toolbox);
    // The divider before "Updates" is always there; the toolbox brings its own.
    QCOMPARE(dividerCount(*s.page), toolbox ? 2 : 1);
    for (MissionControlWorkaround workaround : allMissionControlWorkarounds) {
        // Each switch's object name is "settings.v27." followed by the workaround's raw name.
        const QString name = QStringLiteral("settings.v27.") + toRaw(workaround);
        QCOMPARE(s.host.isListed(name), toolbox);
        if (toolbox) {
            // Nothing stored: every switch is on, every title in the primary colour.
            QVERIFY(s.page->toolbox()->workaroundSwitch(workaround)->isChecked());
            QCOMPARE(foreground(*s.page->toolbox()->workaroundTitle(workaround)),
                     Corvane::PlatformStyle::primary(s.page->palette()));
        }
    }
    if (toolbox) {
        for (const QString &text :
             {QStringLiteral("V27 Toolbox"), QStringLiteral("macOS 27"), QStringLiteral("Add desktops by dragging"),
              QStringLiteral("Repair empty-desktop clicks"), QStringLiteral("Repair app openings from the Dock"),
              QStringLiteral("Clicking an empty desktop in Mission Control switches to it."),
              QStringLiteral("Changes apply immediately. Off restores native macOS handling.")}) {
            // The second argument makes the host match on displayed text rather than on object
            // name.
            QVERIFY2(s.host.isListed(text, QStringLiteral("text")), qPrintable(text));
        }
    }
}

void tst_SettingsInspectorView::workaroundSwitchesReachTheDefaultsAndThePointerInterception()
{
    SettingsOnTheDesktop s(27);
    const QString emptyDesktopClick = QStringLiteral("settings.v27.emptyDesktopClick");
    SwitchToggle *toggle = s.page->toolbox()->workaroundSwitch(MissionControlWorkaround::emptyDesktopClick);
    QLabel *title = s.page->toolbox()->workaroundTitle(MissionControlWorkaround::emptyDesktopClick);
    QCOMPARE(toggle->toolTip(), QStringLiteral("Clicking an empty desktop in Mission Control switches to it."));

    // With nothing stored the switch starts on, so this first click turns it off.
    QVERIFY(s.host.click(emptyDesktopClick));

    // The user default for this workaround is written at once, under the "missionControl.v27."
    // key.
    QCOMPARE(s.f.preferences.value(QStringLiteral("missionControl.v27.emptyDesktopClick")), QVariant(false));
    // The newest set handed to the pointer interception keeps the other two workarounds and drops
    // only the one switched off.
    QCOMPARE(s.f.pointerInterception.workarounds.last(),
             (QSet<MissionControlWorkaround>{MissionControlWorkaround::nativeDesktopDrop,
                                             MissionControlWorkaround::dockAppOpening}));
    QVERIFY(!toggle->isChecked());
    QCOMPARE(foreground(*title), Corvane::PlatformStyle::secondary(s.page->palette()));

    QVERIFY(s.host.click(emptyDesktopClick));

    QCOMPARE(s.f.preferences.value(QStringLiteral("missionControl.v27.emptyDesktopClick")), QVariant(true));
    // A second click restores the full set of three workarounds.
    QCOMPARE(s.f.pointerInterception.workarounds.last().size(), 3);
    QVERIFY(toggle->isChecked());
    QCOMPARE(foreground(*title), Corvane::PlatformStyle::primary(s.page->palette()));

    // A change made elsewhere shows at once.
    s.f.runtime.setMissionControlWorkaroundEnabled(false, MissionControlWorkaround::dockAppOpening);
    QVERIFY(!s.page->toolbox()->workaroundSwitch(MissionControlWorkaround::dockAppOpening)->isChecked());
}

void tst_SettingsInspectorView::menuBarNameCheckboxSetsAndFollowsTheRuntime()
{
    SettingsOnTheDesktop s;
    const QString name = QStringLiteral("settings.menuBarPreview");
    // Found by object name; it starts checked because nothing is stored yet.
    auto *checkbox = s.page->findChild<QCheckBox *>(name);
    QCOMPARE(checkbox->text(), QStringLiteral("Show desktop name in menu bar"));
    QVERIFY(checkbox->isChecked());
    // One click must produce exactly one change signal, not a signal echoed back from the
    // checkbox.
    QSignalSpy changes(&s.f.runtime, &AppRuntime::menuBarPreviewEnabledChanged);

    QVERIFY(s.host.click(name));

    QVERIFY(!s.f.runtime.isMenuBarPreviewEnabled());
    QCOMPARE(s.f.preferences.value(QStringLiteral("menuBarPreviewEnabled")), QVariant(false));
    QVERIFY(!checkbox->isChecked());
    QCOMPARE(changes.size(), 1);

    // Turning the preview back on through the runtime must re-check the checkbox.
    s.f.runtime.setMenuBarPreviewEnabled(true);
    QVERIFY(checkbox->isChecked());
}

void tst_SettingsInspectorView::launchAtStartupCardTogglesTheLoginItem()
{
    SettingsOnTheDesktop s;
    const QString card = QStringLiteral("Launch at Startup");
    SettingsCardButton *button = cardButton(*s.page, card);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Open Verrow when you sign in to your Mac"));
    // Re-reads the symbol each time it is called, because clicking swaps the icon's symbol name.
    const auto icon = [button] { return button->findChild<Corvane::SymbolIcon *>()->symbolName(); };
    QCOMPARE(icon(), QStringLiteral("circle"));
    // An untinted card with an empty circle means the login item is off; turning it on gives a
    // filled check mark and a green tint.
    QVERIFY(!button->card()->tint());

    QVERIFY(s.host.click(card, QStringLiteral("text")));

    QVERIFY(s.f.launchAtLogin.isEnabled());
    QCOMPARE(icon(), QStringLiteral("checkmark.circle.fill"));
    QCOMPARE(button->card()->tint(), std::optional(Corvane::PlatformStyle::green()));

    // A second click turns the login item off again and brings back the empty circle.
    QVERIFY(s.host.click(card, QStringLiteral("text")));

    QVERIFY(!s.f.launchAtLogin.isEnabled());
    QCOMPARE(icon(), QStringLiteral("circle"));
}

void tst_SettingsInspectorView::updateRowsFollowTheUpdater_data()
{
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<bool>("canCheck");

    // With the updater down the switch is off limits; the check button still asks the updater alone.
    QTest::newRow("updater could not start") << true << true;
    // Started and able to check: the switch takes clicks and the check card counts one check.
    QTest::newRow("updater can check") << false << true;
    // Started but unable to check: the switch works while the check card counts nothing.
    QTest::newRow("updater cannot check now") << false << false;
}

void tst_SettingsInspectorView::updateRowsFollowTheUpdater()
{
    QFETCH(bool, startFails);
    QFETCH(bool, canCheck);

    SettingsOnTheDesktop s;
    if (startFails) {
        s.updater->startFailure = QStringLiteral("no feed");
    }
    // startFailure must be set before this call, since the failure is read only while starting.
    s.updateController.start();
    s.updater->setCanCheck(canCheck);
    const QString unavailable = AppUpdateController::unavailableText();

    // The unavailable message is present only in the row where starting failed.
    const std::optional<QJsonObject> message = s.host.widget(unavailable, QStringLiteral("text"));
    QCOMPARE(message.has_value(), startFails);
    if (message) {
        // The last line of the list, below the fixed caption.
        const auto top = [](const QJsonObject &entry) { return entry.value(QStringLiteral("geometry"))[1].toDouble(); };
        const auto caption = s.host.widget(
            QStringLiteral("Notifications are checked daily. You choose when to install."), QStringLiteral("text"));
        QVERIFY(caption);
        QVERIFY(top(*message) > top(*caption));
    }
    QVERIFY(s.host.isListed(QStringLiteral("Updates"), QStringLiteral("text")));

    QVERIFY(s.host.click(QStringLiteral("updates.notifications")));
    // automaticChecks starts true; the click turns it off only when the switch is active, so it
    // equals startFails: still true after a failed start, false otherwise.
    QCOMPARE(s.updater->automaticChecks, startFails);
    QVERIFY(s.host.click(QStringLiteral("updates.check")));
    // The check card reaches the updater only when canCheck is true.
    QCOMPARE(s.updater->checkCount, canCheck ? 1 : 0);

    // The updater changing its mind shows without reopening the page.
    s.updater->setCanCheck(!canCheck);
    QVERIFY(s.host.click(QStringLiteral("updates.check")));
    QCOMPARE(s.updater->checkCount, 1);
}

void tst_SettingsInspectorView::anAvailableUpdateTurnsTheCheckCardBlue()
{
    SettingsOnTheDesktop s;
    s.updateController.start();
    // Found by object name; its symbol icons are listed in child order, leading icon first and
    // then the chevron.
    auto *check = s.page->findChild<SettingsCardButton *>(QStringLiteral("updates.check"));
    const auto symbols = [check] {
        QStringList names;
        for (const auto *icon : check->findChildren<Corvane::SymbolIcon *>()) {
            names.append(icon->symbolName());
        }
        return names;
    };
    QCOMPARE(symbols(), (QStringList{QStringLiteral("arrow.clockwise"), QStringLiteral("chevron.right")}));

    // Reporting an update through the delegate tints the card blue, changes its label and swaps
    // its leading icon.
    s.updater->delegate->updateWillBeShown(true, AvailableUpdate{QStringLiteral("1.3.0"), {}, {}}, false);

    QCOMPARE(check->card()->tint(), std::optional(Corvane::PlatformStyle::blue()));
    QVERIFY(s.host.isListed(QStringLiteral("New version available"), QStringLiteral("text")));
    QCOMPARE(symbols(), (QStringList{QStringLiteral("arrow.down.circle.fill"), QStringLiteral("chevron.right")}));
    // While an update is shown, a click still goes to checkForUpdates.
    QVERIFY(s.host.click(QStringLiteral("updates.check")));
    QCOMPARE(s.updater->checkCount, 1);

    // Ending the session clears the tint and brings back the "Check for Updates" label.
    s.updater->delegate->updateSessionWillFinish();

    QVERIFY(!check->card()->tint());
    QVERIFY(s.host.isListed(QStringLiteral("Check for Updates"), QStringLiteral("text")));
}

void tst_SettingsInspectorView::backAsksToLeaveAndChangesNothing()
{
    // Version 27 puts the workaround switches on the page, so the case can confirm that all three
    // saved workarounds survive leaving.
    SettingsOnTheDesktop s(27);
    QSignalSpy back(s.page.get(), &SettingsInspectorView::backRequested);

    // Back only emits backRequested; the page stays visible, and every setting keeps the value it
    // had.
    QVERIFY(s.host.click(QStringLiteral("settings.back")));

    QCOMPARE(back.size(), 1);
    QVERIFY(s.f.runtime.isMenuBarPreviewEnabled());
    QVERIFY(!s.f.launchAtLogin.isEnabled());
    QCOMPARE(s.f.runtime.savedMissionControlWorkarounds().size(), 3);
    QVERIFY(s.page->isVisible());
}

void tst_SettingsInspectorView::scrollHeightCap_data()
{
    QTest::addColumn<std::optional<qreal>>("screenHeight");
    QTest::addColumn<qreal>("cap");

    // With no screen known the cap is 640.
    QTest::newRow("no screen") << std::optional<qreal>() << qreal(640);
    // The rows fit a cap of screen height minus 100 with a floor of 200: 250 gives 150, raised to
    // 200; 300 gives 200; 301 gives 201; 800 gives 700.
    QTest::newRow("250 high: at least 200, not 150") << std::optional<qreal>(250) << qreal(200);
    QTest::newRow("300 high") << std::optional<qreal>(300) << qreal(200);
    QTest::newRow("301 high") << std::optional<qreal>(301) << qreal(201);
    QTest::newRow("800 high") << std::optional<qreal>(800) << qreal(700);
}

void tst_SettingsInspectorView::scrollHeightCap()
{
    QFETCH(std::optional<qreal>, screenHeight);
    QFETCH(qreal, cap);

    // A static function, so no page is needed to check the rule.
    QCOMPARE(SettingsInspectorView::scrollHeightCap(screenHeight), cap);
}

void tst_SettingsInspectorView::scrollAreaIsTheListCappedByTheScreen_data()
{
    QTest::addColumn<std::optional<qreal>>("screenHeight");
    QTest::addColumn<bool>("scrolls");

    QTest::newRow("tall screen: the whole list") << std::optional<qreal>(2000) << false;
    QTest::newRow("no screen: the whole list under 640") << std::optional<qreal>() << false;
    QTest::newRow("short screen: capped at 200") << std::optional<qreal>(250) << true;
}

void tst_SettingsInspectorView::scrollAreaIsTheListCappedByTheScreen()
{
    QFETCH(std::optional<qreal>, screenHeight);
    QFETCH(bool, scrolls);

    // Built without a page so that the screen-height source can be set before the page is first
    // shown.
    SettingsOnTheDesktop s(26, false);
    s.page = std::make_unique<SettingsInspectorView>(s.f.runtime, s.updateController);
    s.page->setScreenHeightSource([screenHeight] { return screenHeight; });
    HostScript::show(*s.page);
    // Lets the events queued by showing the page run, so the page measures its list before the
    // checks.
    QCoreApplication::processEvents();

    const qreal cap = SettingsInspectorView::scrollHeightCap(screenHeight);
    QWidget *list = s.page->scrollArea()->widget();
    // The measured height is the list's own at its width, whatever the area's height.
    QCOMPARE(s.page->contentHeight(), qreal(list->layout()->totalHeightForWidth(list->width())));
    // The list is shorter than 640, so the no-screen row never scrolls.
    QVERIFY(s.page->contentHeight() < 640);
    // The area's height is the smaller of the measured list and the cap; with a 250 screen the cap
    // is 200, so a taller list must scroll.
    QCOMPARE(s.page->scrollArea()->height(), int(std::min(s.page->contentHeight(), cap)));
    QCOMPARE(s.page->scrollArea()->verticalScrollBar()->maximum() > 0, scrolls);

    // A taller list (the unavailable sentence) is followed at the next measurement.
    const qreal before = s.page->contentHeight();
    // A failed start adds the unavailable sentence to the list, which makes it taller.
    s.updater->startFailure = QStringLiteral("no feed");
    s.updateController.start();
    QCoreApplication::processEvents();
    QVERIFY(s.page->contentHeight() > before);
    // The area's height is recomputed from the new measurement, still limited by the same cap.
    QCOMPARE(s.page->scrollArea()->height(), int(std::min(s.page->contentHeight(), cap)));
}

void tst_SettingsInspectorView::everyVisitStartsAt600()
{
    // The page is built inside the loop, so each visit starts from a new page.
    SettingsOnTheDesktop s(26, false);
    // Two visits show that the second page starts again at 600 instead of keeping the first page's
    // measurement.
    for (int visit = 0; visit < 2; ++visit) {
        s.page = std::make_unique<SettingsInspectorView>(s.f.runtime, s.updateController);
        // A 2000 screen gives a cap of 1900, so the measured list is never clipped here.
        s.page->setScreenHeightSource([] { return std::optional<qreal>(2000); });
        // Before it is shown, a page reports a content height of 600 and sizes its area to match.
        QCOMPARE(s.page->contentHeight(), qreal(600));
        QCOMPARE(s.page->scrollArea()->height(), 600);

        HostScript::show(*s.page);
        QCoreApplication::processEvents();
        QVERIFY(s.page->contentHeight() != 600);
        // Once measured, the area matches the list exactly, because the list is far below the 1900
        // cap.
        QCOMPARE(s.page->scrollArea()->height(), int(s.page->contentHeight()));
    }
}

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(tst_SettingsInspectorView)
#include "tst_SettingsInspectorView.moc"
