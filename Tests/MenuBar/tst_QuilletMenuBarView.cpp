/*
 * Drives the menu bar popover the way a person would, through a MenuBarFixture. Most tests start
 * the runtime and open the popover, then click, type and press keys on the simulated desktop and
 * check rows, headings, list heights and the state file on disk. Time moves only when a test calls
 * the fixture's advance or settle, so every check that follows an edit comes after one of them.
 * The helpers seed records into a state file, read the shown names, and decode the file again to
 * find one stored row. The expected heights count 32 per row and 18 per display heading.
 */
#include "MenuBarFixture.h"

#include "QuilletKit/DesktopState/PersistedAppDesktopModel.h"
#include "QuilletKit/MenuBar/MenuBarDesktopList.h"
#include "QuilletKit/MenuBar/MenuBarDesktopRow.h"
#include "QuilletKit/MenuBar/MenuBarStyle.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "PlatformHost/KeyCodes.h"
#include "PlatformHost/Screens.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

using namespace QuilletKit;
using namespace std::chrono_literals;

namespace {

using Records = QList<AXOverlayRecordSnapshot>;

// Every record gets the same palette slot and the same number, so only hash, name, order and
// position differ between rows. With the default empty name, a row shows a numbered default name
// such as "Desktop 1".
AXOverlayRecordSnapshot record(const QString &hash, std::optional<int> order,
                               std::optional<DesktopDisplayPosition> position, const QString &name = {})
{
    return {hash, DesktopName::create(name), QStringLiteral("slot-black"), 500.0, order, std::move(position)};
}

// `count` desktops on display `display`, their strip orders starting at `firstOrder`.
Records onDisplay(const QString &display, int count, int firstOrder = 0)
{
    // Hashes are the display text plus an index. For example, onDisplay("B", 4, 3) gives B0 to B3
    // with strip orders 3 to 6 and display positions B/0 to B/3.
    Records records;
    for (int i = 0; i < count; ++i) {
        records.append(record(display + QString::number(i), firstOrder + i, DesktopDisplayPosition{display, i}));
    }
    return records;
}

// Returns the name each row shows, in the list's own row order.
QStringList shownNames(const MenuBarDesktopList &list)
{
    QStringList names;
    for (const MenuBarDesktopRow *row : list.rows()) {
        names.append(row->values().displayName);
    }
    return names;
}

// Reads the state file from disk, not the store, so a check sees only what was written. A missing
// file, a file that does not decode, or an unknown hash all give nullopt. Callers use
// value_or(AXOverlayRow()), so a missing row compares like a row with no custom name.
std::optional<AXOverlayRow> storedRow(const QString &stateFilePath, const QString &hash)
{
    QFile file(stateFilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const std::optional<PersistedAppDesktopModel> model = PersistedAppDesktopModel::decode(file.readAll());
    if (!model) {
        return std::nullopt;
    }
    for (const AXOverlayRow &row : model->axOverlayRecords) {
        if (row.axHashText == hash) {
            return row;
        }
    }
    return std::nullopt;
}

} // namespace

// The popover's pages as a person uses them through the host: the list of desktops, renaming and recolouring one in
// its row, the two-step reset, the pages behind Settings and About, and Quit.
class tst_QuilletMenuBarView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests: QStandardPaths test mode keeps the standard locations away from
    // the user's real folders.
    void initTestCase();

    void listsTheDesktopsInStripOrder_data();
    void listsTheDesktopsInStripOrder();
    void equalStripOrdersKeepTheStoresOrder();
    void countsTheDesktopsInTheHeader_data();
    void countsTheDesktopsInTheHeader();
    void marksTheCurrentDesktopHere();
    void renamesADesktopInItsRow();
    void anOpenEditSurvivesFocusLossAndReopening();
    void choosesAColourInItsRowWithOneTrayOpen();
    void resetsAllNamesInTwoSteps();
    void routesToTheSettingsAndAboutPagesAndBack();
    void asksForTheAccessibilityPermissionWhileItIsMissing();
    void opensOnTheAccessAsItIsNow();
    void quitsWithControlQ();

private:
    // Observes the desktops before clicking the item, so the list already has rows when the
    // popover shows.
    static void openPopover(MenuBarFixture &f);
    // The index must lie within the rows shown; at() does not check it.
    static MenuBarDesktopRow *row(MenuBarFixture &f, int index);
};

void tst_QuilletMenuBarView::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_QuilletMenuBarView::openPopover(MenuBarFixture &f)
{
    f.observeDesktops();
    f.clickItem();
    QVERIFY(f.presenter.isPopoverShown());
}

MenuBarDesktopRow *tst_QuilletMenuBarView::row(MenuBarFixture &f, int index)
{
    return f.view->desktopList().rows().at(index);
}

void tst_QuilletMenuBarView::listsTheDesktopsInStripOrder_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<int>("height");

    const auto numbered = [](int count) {
        QStringList names;
        for (int i = 1; i <= count; ++i) {
            names.append(QStringLiteral("Desktop %1").arg(i));
        }
        return names;
    };
    // A record with neither strip order nor display is left out of the list, so nothing is shown
    // and the height is 0.
    QTest::newRow("nothing observed yet")
        << Records{record(u"x"_qs, std::nullopt, {})} << QStringList() << QStringList() << 0;
    QTest::newRow("one display, 9 desktops") << onDisplay(u"A"_qs, 9) << numbered(9) << QStringList() << 288;
    // Ten rows would need 320, but the expected height is 300, so the list stops growing and
    // scrolls.
    QTest::newRow("one display, 10 desktops scroll") << onDisplay(u"A"_qs, 10) << numbered(10) << QStringList() << 300;
    // Three rows on A and four on B, with orders 0 to 6: one heading per display, and 7 × 32 + 2 ×
    // 18 = 260.
    QTest::newRow("two displays: a heading above each one's first desktop")
        << (onDisplay(u"A"_qs, 3) + onDisplay(u"B"_qs, 4, 3)) << numbered(7)
        << QStringList{u"DISPLAY"_qs, u"DISPLAY"_qs} << 7 * 32 + 2 * 18;
    // Stored as c, a, b with orders 2, 0, 1 and no displays: shown by order with no headings, 3 ×
    // 32 = 96.
    QTest::newRow("strip order, not store order")
        << Records{record(u"c"_qs, 2, {}, u"Third"_qs), record(u"a"_qs, 0, {}, u"First"_qs),
                   record(u"b"_qs, 1, {}, u"Second"_qs)}
        << QStringList{u"First"_qs, u"Second"_qs, u"Third"_qs} << QStringList() << 96;
    // Here + binds tighter than <<, so the loose record is appended to the joined list. It has no
    // display, so it adds a row but no heading: 4 × 32 + 2 × 18 = 164.
    QTest::newRow("a desktop without display gets no heading")
        << (onDisplay(u"A"_qs, 2) + onDisplay(u"B"_qs, 1, 2) << record(u"loose"_qs, 3, {}, u"Loose"_qs))
        << QStringList{u"Desktop 1"_qs, u"Desktop 2"_qs, u"Desktop 3"_qs, u"Loose"_qs}
        << QStringList{u"DISPLAY"_qs, u"DISPLAY"_qs} << 4 * 32 + 2 * 18;
}

void tst_QuilletMenuBarView::listsTheDesktopsInStripOrder()
{
    QFETCH(Records, records);
    QFETCH(QStringList, names);
    QFETCH(QStringList, headings);
    QFETCH(int, height);
    QTemporaryDir folder;
    // The state file is written before the fixture exists, so the view is built on exactly these
    // records without calling start().
    const QString stateFile = folder.filePath(u"quillet.json"_qs);
    QFile file(stateFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(PersistedAppDesktopModel::fromRecords(records).encode());
    file.close();
    RuntimeFixture::Options options;
    options.stateFilePath = stateFile;
    MenuBarFixture f(options);
    QuilletMenuBarView view(f.runtime.runtime, f.runtime.store, *f.updateController, f.navigation, f.runtime.scheduler);

    QCOMPARE(shownNames(view.desktopList()), names);
    QCOMPARE(view.desktopList().headings(), headings);
    QCOMPARE(view.desktopList().currentListHeight(), height);
    for (const MenuBarDesktopRow *shown : view.desktopList().rows()) {
        // Every row claims the default name exactly when its shown name starts with "Desktop ".
        QCOMPARE(shown->values().usesDefaultName, shown->values().displayName.startsWith(u"Desktop "_qs));
    }
}

void tst_QuilletMenuBarView::equalStripOrdersKeepTheStoresOrder()
{
    // The store never writes two records with one order, but the list must not depend on it.
    const Records records{record(u"b"_qs, 1, {}), record(u"a"_qs, 0, {}), record(u"c"_qs, 1, {})};
    QStringList hashes;
    // Orders 1, 0, 1 give a first; b and c share order 1 and keep their store order.
    for (const AXOverlayRecordSnapshot &shown : MenuBarDesktopList::visibleDesktopRecords(records)) {
        hashes.append(shown.axHashText);
    }
    QCOMPARE(hashes, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
}

void tst_QuilletMenuBarView::countsTheDesktopsInTheHeader_data()
{
    QTest::addColumn<std::optional<qint64>>("count");
    QTest::addColumn<QString>("text");
    // An unknown count shows a dash, while zero is written as a number; only a count of 1 takes
    // the singular.
    QTest::newRow("not known") << std::optional<qint64>() << u"— Desktops"_qs;
    QTest::newRow("none") << std::optional<qint64>(0) << u"0 Desktops"_qs;
    QTest::newRow("one") << std::optional<qint64>(1) << u"1 Desktop"_qs;
    QTest::newRow("two") << std::optional<qint64>(2) << u"2 Desktops"_qs;
}

void tst_QuilletMenuBarView::countsTheDesktopsInTheHeader()
{
    QFETCH(std::optional<qint64>, count);
    QFETCH(QString, text);
    QCOMPARE(QuilletMenuBarView::desktopCountText(count), text);
}

void tst_QuilletMenuBarView::marksTheCurrentDesktopHere()
{
    RuntimeFixture::Options options;
    // Three desktops on each of two displays gives six rows.
    options.desktops = 3;
    options.displays = 2;
    MenuBarFixture f(options);
    f.start();
    openPopover(f);
    const auto marked = [&f] {
        QList<bool> here;
        for (const MenuBarDesktopRow *shown : f.view->desktopList().rows()) {
            here.append(shown->values().isActive);
        }
        return here;
    };
    QCOMPARE(marked(), (QList<bool>{true, false, false, false, false, false}));
    // The store knows both displays by name now: headings and per-display lines.
    QCOMPARE(f.view->desktopList().headings().size(), 2);
    // 6 × 32 + 2 × 18 = 228.
    QCOMPARE(f.view->desktopList().currentListHeight(), 6 * 32 + 2 * 18);

    // After this switch and 600 ms of scheduler time, the third row becomes the current one.
    f.runtime.desktop.switchToSpace(0, 2);
    f.runtime.advance(600ms);
    QCOMPARE(marked(), (QList<bool>{false, false, true, false, false, false}));
    // The "here" mark is a label in each row, visible only on the current row.
    QVERIFY(row(f, 2)->findChild<QLabel *>(u"desktop-here"_qs)->isVisible());
    QVERIFY(!row(f, 0)->findChild<QLabel *>(u"desktop-here"_qs)->isVisible());
}

void tst_QuilletMenuBarView::renamesADesktopInItsRow()
{
    MenuBarFixture f;
    f.start();
    openPopover(f);
    MenuBarDesktopRow *first = row(f, 0);
    const QString hash = first->values().identity.rawValue();
    // The item's tool tip shows the current desktop's name.
    QCOMPARE(f.toolTip(), u"Desktop 1"_qs);

    f.click(f.find(u"desktop-name-editor-"_qs + hash));
    QVERIFY(first->isEditingName());
    auto *field = f.find<QLineEdit>(u"desktop-name-field-"_qs + hash);
    QCOMPARE(field->text(), u"Desktop 1"_qs);
    QCOMPARE(field->placeholderText(), u"Desktop name"_qs);
    // The field opens with the whole name selected: what is typed replaces it.
    QCOMPARE(field->selectedText(), u"Desktop 1"_qs);
    // Typing replaces the selected name, and Return commits the edit.
    f.type(u"mail"_qs);
    f.pressReturn();

    QVERIFY(!first->isEditingName());
    // The new name is already in the state file when Return has been handled.
    QCOMPARE(storedRow(f.runtime.stateFilePath, hash).value_or(AXOverlayRow()).customName, u"mail"_qs);
    QCOMPARE(first->values().displayName, u"mail"_qs);
    QVERIFY(!first->values().usesDefaultName);
    // The badge shows the new name once the store has it.
    QCOMPARE(f.toolTip(), u"mail"_qs);

    // The check mark commits like Return: an emptied name goes back to the default one.
    f.click(f.find(u"desktop-name-editor-"_qs + hash));
    // The field opens with the whole name selected again, so Delete empties it.
    f.runtime.desktop.events().simulate_keyStroke(*PlatformHost::keyStrokeForName(u"Delete"_qs));
    f.runtime.advance(20ms);
    // A second click on the editor button is the check mark and commits the empty name.
    f.click(f.find(u"desktop-name-editor-"_qs + hash));
    QVERIFY(!first->isEditingName());
    // An empty committed name removes the custom name, so the row goes back to "Desktop 1".
    QVERIFY(!storedRow(f.runtime.stateFilePath, hash).value_or(AXOverlayRow()).customName);
    QCOMPARE(first->values().displayName, u"Desktop 1"_qs);
    QVERIFY(first->values().usesDefaultName);
}

void tst_QuilletMenuBarView::anOpenEditSurvivesFocusLossAndReopening()
{
    MenuBarFixture f;
    f.start();
    openPopover(f);
    MenuBarDesktopRow *second = row(f, 1);
    const QString hash = second->values().identity.rawValue();
    f.click(f.find(u"desktop-name-editor-"_qs + hash));
    QVERIFY(second->isEditingName());
    f.type(u"x"_qs);
    QCOMPARE(second->draftName(), u"x"_qs);

    // A click elsewhere in the popover, then closing and reopening it: the field stays open with its draft.
    f.click(f.find(u"desktopCount"_qs));
    QVERIFY(second->isEditingName());
    // Closing and then reopening the popover keeps the row and its draft.
    f.clickItem();
    QVERIFY(!f.presenter.isPopoverShown());
    f.clickItem();
    QVERIFY(f.presenter.isPopoverShown());
    QVERIFY(second->isEditingName());
    QCOMPARE(second->draftName(), u"x"_qs);
    // The draft is never committed, so nothing is stored.
    QVERIFY(!storedRow(f.runtime.stateFilePath, hash).value_or(AXOverlayRow()).customName);
}

void tst_QuilletMenuBarView::choosesAColourInItsRowWithOneTrayOpen()
{
    MenuBarFixture f;
    f.start();
    openPopover(f);
    const QString first = row(f, 0)->values().identity.rawValue();
    const QString second = row(f, 1)->values().identity.rawValue();
    // The height with no tray open is the baseline for both checks below.
    const int closedHeight = f.view->desktopList().currentListHeight();

    f.click(f.find(u"desktop-color-picker-"_qs + first));
    QVERIFY(row(f, 0)->isColorTrayShown());
    // An open colour tray adds 48 to the list height.
    QCOMPARE(f.view->desktopList().currentListHeight(), closedHeight + 48);
    // Opening the second row's tray closes the first, so only one is open at a time.
    f.click(f.find(u"desktop-color-picker-"_qs + second));
    QVERIFY(!row(f, 0)->isColorTrayShown());
    QVERIFY(row(f, 1)->isColorTrayShown());
    QCOMPARE(f.view->desktopList().expandedColorTrayIdentity(), DesktopIdentity(second));

    QWidget *teal = row(f, 1)->findChild<QWidget *>(u"desktop-color-slot-teal"_qs);
    QVERIFY(teal);
    // Choosing a slot closes the tray, brings back the baseline height and stores the slot at
    // once.
    f.click(teal);
    QVERIFY(!row(f, 1)->isColorTrayShown());
    QCOMPARE(f.view->desktopList().currentListHeight(), closedHeight);
    QCOMPARE(storedRow(f.runtime.stateFilePath, second).value_or(AXOverlayRow()).paletteSlotID, u"slot-teal"_qs);
    QCOMPARE(row(f, 1)->values().selectedSlotID, u"slot-teal"_qs);
}

void tst_QuilletMenuBarView::resetsAllNamesInTwoSteps()
{
    MenuBarFixture f;
    f.start();
    openPopover(f);
    // A name committed through the runtime directly, so the reset has a custom name to clear; the
    // advance lets the view catch up.
    f.runtime.runtime.commitEdit(row(f, 0)->values().identity, u"Mail"_qs, OverlayEditCommitReason::submit, {});
    f.runtime.advance(20ms);
    QWidget *card = f.find(u"resetCard"_qs);
    const auto cardText = [&f] {
        QStringList shown;
        for (const QLabel *label : f.find(u"resetCard"_qs)->findChildren<QLabel *>()) {
            if (label->isVisible()) {
                shown.append(label->text());
            }
        }
        return shown;
    };
    // Only visible labels count, because the confirm labels are present but hidden until the card
    // is clicked.
    QCOMPARE(cardText(), QStringList{u"Reset Names"_qs});

    f.click(card);
    QVERIFY(f.view->isConfirmingReset());
    QCOMPARE(cardText(), (QStringList{u"Reset all custom names?"_qs, u"Cancel"_qs, u"Reset"_qs}));
    // A click inside the card itself, 20 by 8 from its top-left corner, leaves the confirmation
    // open.
    f.clickAt(QRectF(card->mapToGlobal(QPointF(0, 0)), card->size()).topLeft() + QPointF(20, 8));
    QVERIFY(f.view->isConfirmingReset());
    f.click(f.find(u"resetCancel"_qs));
    QVERIFY(!f.view->isConfirmingReset());
    // Cancel stores nothing, and the records stay.
    QVERIFY(!f.runtime.store.axOverlayRecords().isEmpty());

    f.click(card);
    f.click(f.find(u"resetConfirm"_qs));
    QVERIFY(!f.view->isConfirmingReset());
    // Confirming removes every stored record, not just the names. The list empties, the count goes
    // back to the dash and the tool tip falls back to the product name.
    QVERIFY(f.runtime.store.axOverlayRecords().isEmpty());
    QVERIFY(f.view->desktopList().rows().isEmpty());
    QCOMPARE(f.find<QLabel>(u"desktopCount"_qs)->text(), u"— Desktops"_qs);
    QCOMPARE(f.toolTip(), u"Verrow"_qs);
}

void tst_QuilletMenuBarView::routesToTheSettingsAndAboutPagesAndBack()
{
    MenuBarFixture f;
    f.start();
    openPopover(f);
    // Starts the reset confirmation, which stays open through the visit to Settings.
    f.click(f.find(u"resetCard"_qs));

    f.click(f.find(u"settings.open"_qs));
    QCOMPARE(f.navigation.route(), TrayNavigation::Route::settings);
    QCOMPARE(f.view->currentPage()->objectName(), u"settingsPage"_qs);
    QVERIFY(!f.find(u"mainPage"_qs)->isVisible());
    // The popover reopens on the page it showed.
    f.clickItem();
    f.clickItem();
    QVERIFY(f.find(u"settingsPage"_qs)->isVisible());

    const QPointer<QWidget> firstSettings = f.find(u"settingsPage"_qs);
    f.click(f.find(u"settings.back"_qs));
    QCOMPARE(f.navigation.route(), TrayNavigation::Route::main);
    // Back returns to the main page with the reset confirmation still open.
    QVERIFY(f.view->isConfirmingReset());
    f.settle();
    // Deferred deletes are delivered here so the old page is really gone before the QPointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A page lives for one visit: the next one gets a new page.
    QVERIFY(!firstSettings);
    QVERIFY(!f.find(u"settingsPage"_qs));
    f.click(f.find(u"settings.open"_qs));
    QVERIFY(f.find(u"settingsPage"_qs));
    f.click(f.find(u"settings.back"_qs));

    f.click(f.find(u"about.open"_qs));
    QCOMPARE(f.navigation.route(), TrayNavigation::Route::about);
    QVERIFY(f.find(u"aboutPage"_qs)->isVisible());
    const QList<QAbstractButton *> buttons = f.find(u"aboutPage"_qs)->findChildren<QAbstractButton *>();
    // Matches either the accessible name or the button text, because Back is found by its
    // accessible name and the links by their text.
    const auto button = [&buttons](const QString &name) {
        const auto found = std::find_if(buttons.cbegin(), buttons.cend(), [&name](const QAbstractButton *candidate) {
            return candidate->accessibleName() == name || candidate->text() == name;
        });
        return found == buttons.cend() ? nullptr : *found;
    };
    // The about page's links reach the desktop's workspace.
    f.click(button(u"Product Page"_qs));
    f.click(button(u"Harbrook"_qs));
    QCOMPARE(f.runtime.desktop.openedUrls(),
             (QList<QUrl>{ProductIdentity::productWebsite(), ProductIdentity::designerWebsite()}));
    // The fixture's browser records no navigations, since the links go through the workspace.
    QVERIFY(f.browser->track_navigations()->urls().isEmpty());
    QVERIFY(button(u"Back from About"_qs));
    f.click(button(u"Back from About"_qs));
    QVERIFY(f.find(u"mainPage"_qs)->isVisible());
}

void tst_QuilletMenuBarView::asksForTheAccessibilityPermissionWhileItIsMissing()
{
    MenuBarFixture f;
    f.start();
    openPopover(f);
    auto *badge = f.find<QAbstractButton>(u"permissionBadge"_qs);
    QCOMPARE(badge->toolTip(), u"Accessibility permission granted"_qs);
    f.click(badge);
    // While access is granted, clicking the badge shows no trust prompt.
    QCOMPARE(f.runtime.desktop.trustPromptCount(), 0);

    f.runtime.desktop.setProcessTrusted(false);
    // The loss of access only reaches the badge after a refresh and an advance.
    f.runtime.runtime.refreshDesktopTopologyAndOverlay();
    f.runtime.advance(20ms);
    QCOMPARE(badge->toolTip(), u"Accessibility permission required — click to request"_qs);
    f.click(badge);
    QCOMPARE(f.runtime.desktop.trustPromptCount(), 1);
    // The refresh status is prefixed with "unavailable (".
    QVERIFY(f.runtime.runtime.latestRuntimeStatus().startsWith(u"unavailable ("_qs));
}

void tst_QuilletMenuBarView::opensOnTheAccessAsItIsNow()
{
    MenuBarFixture f;
    f.start();
    openPopover(f);
    auto *badge = f.find<QAbstractButton>(u"permissionBadge"_qs);
    auto *status = f.find<QLabel>(u"runtimeStatus"_qs);
    const auto dotColor = [&f] {
        QWidget *dot = f.find(u"statusDot"_qs);
        return dot->grab().toImage().pixelColor(dot->width() / 2, dot->height() / 2);
    };
    QCOMPARE(badge->toolTip(), u"Accessibility permission granted"_qs);
    QCOMPARE(dotColor(), MenuBarStyle::green());
    // With access present, the label shows the runtime's latest status word for word.
    const QString hiddenStatus = f.runtime.runtime.latestRuntimeStatus();
    QCOMPARE(status->text(), hiddenStatus);
    // Reopened with access still there: the refresh's own status stays.
    f.clickItem();
    f.clickItem();
    QCOMPARE(status->text(), hiddenStatus);

    // Access goes while the popover is closed, and no refresh comes to tell of it.
    f.clickItem();
    f.runtime.desktop.setProcessTrusted(false);
    f.runtime.advance(20ms);
    f.clickItem();

    QVERIFY(f.presenter.isPopoverShown());
    QCOMPARE(badge->toolTip(), u"Accessibility permission required — click to request"_qs);
    QCOMPARE(dotColor(), MenuBarStyle::orange());
    const QString unavailable = u"unavailable (Overlay unavailable until Accessibility access is granted.)"_qs;
    QCOMPARE(f.runtime.runtime.latestRuntimeStatus(), unavailable);
    // One line: cut short with an ellipsis, the whole sentence in the tool tip.
    QCOMPARE(status->toolTip(), unavailable);
    // The status is one line cut with an ellipsis: its text fits the label's width, and the label
    // ends before the badge starts.
    QVERIFY2(status->text().endsWith(u'\u2026'), qPrintable(status->text()));
    QVERIFY(unavailable.startsWith(status->text().chopped(1)));
    QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->width());
    QVERIFY(status->geometry().right() < badge->geometry().left());

    // Access comes back: the next refresh turns it green.
    f.runtime.desktop.setProcessTrusted(true);
    f.runtime.runtime.refreshDesktopTopologyAndOverlay();
    f.runtime.advance(20ms);
    // The refresh and advance bring the status back, and settle lets the view repaint the dot
    // before its colour is read.
    f.settle();
    QCOMPARE(badge->toolTip(), u"Accessibility permission granted"_qs);
    QCOMPARE(dotColor(), MenuBarStyle::green());
    QCOMPARE(status->toolTip(), f.runtime.runtime.latestRuntimeStatus());
}

void tst_QuilletMenuBarView::quitsWithControlQ()
{
    MenuBarFixture f;
    f.start();
    openPopover(f);
    QSignalSpy quit(f.view, &QuilletMenuBarView::quitRequested);
    const PlatformHost::KeyStroke q = PlatformHost::keyStrokeForCharacter(u'q');
    // Key down and key up for Control-Q, then 20 ms, give exactly one quit request.
    f.runtime.desktop.events().simulate_key(q, true, PlatformHost::ModifierFlag::Control);
    f.runtime.desktop.events().simulate_key(q, false, PlatformHost::ModifierFlag::Control);
    f.runtime.advance(20ms);
    QCOMPARE(quit.size(), 1);

    // The Quit button sends the same signal, so the count goes to 2.
    f.click(f.find(u"quit"_qs));
    QCOMPARE(quit.size(), 2);
}

QTEST_MAIN(tst_QuilletMenuBarView)
#include "tst_QuilletMenuBarView.moc"
