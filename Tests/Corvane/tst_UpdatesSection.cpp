/*
 * Tests UpdatesSection and UpdateBadge against controllers made with create_null, which are given
 * a list of scripted check replies instead of a real updater. controllerIn drives such a
 * controller into a named state through the same calls its updater would make: start,
 * checkForUpdates, and the delegate's session-end call. statusText flattens whichever widget the
 * section shows as its status into one tagged string, so each table row can compare a single
 * value. Replies are consumed in order, as the two check clicks in rowsActOnTheController show,
 * first up to date and then a new version.
 */
#include "Corvane/AppUpdateController.h"
#include "Corvane/CardRow.h"
#include "Corvane/FeedUpdater.h"
#include "Corvane/ProgressRow.h"
#include "Corvane/StatusMessage.h"
#include "Corvane/UpdateBadge.h"
#include "Corvane/UpdaterSettings.h"
#include "Corvane/UpdatesSection.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QtTest>

using namespace Corvane;

namespace {

// One fixed time, used both in the scripted replies and in the expected "last checked" text.
const QDateTime checkedAt(QDate(2027, 3, 5), QTime(14, 7));

// checking, notStarted and notConfigured get no reply, so a started check in checking simply stays
// pending.
enum class State { notStarted, notConfigured, available, upToDate, failed, checking, availableThenDismissed };

// A scripted controller brought into `state` the way its updater would bring it there.
std::unique_ptr<AppUpdateController> controllerIn(State state, InMemoryUpdaterSettings &settings)
{
    // The only difference for notConfigured is the http scheme of the feed URL; for that row, the
    // table expects the not-configured message.
    settings.setValue(FeedUpdater::feedUrlKey, state == State::notConfigured
                                                   ? QStringLiteral("http://updates.example.org/feed.json")
                                                   : QStringLiteral("https://updates.example.org/feed.json"));
    // Every state gets the same base64-encoded 32-byte key, so the URL alone decides whether the
    // controller counts as configured.
    settings.setValue(FeedUpdater::publicKeyKey, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    QList<UpdateCheckReply> replies;
    switch (state) {
    case State::available:
    case State::availableThenDismissed:
        replies = {UpdateCheckReply::available(QStringLiteral("2.1"), checkedAt)};
        break;
    case State::upToDate:
        replies = {UpdateCheckReply::upToDate(checkedAt)};
        break;
    case State::failed:
        replies = {UpdateCheckReply::unsuccessful(checkedAt)};
        break;
    default:
        break;
    }
    auto controller = AppUpdateController::create_null(settings, replies);
    // notStarted skips start, so the section sees a controller that has never run a check.
    if (state != State::notStarted) {
        controller->start();
        controller->checkForUpdates();
    }
    if (state == State::availableThenDismissed) {
        // Called through the delegate interface, as the updater would, to end the session after a
        // found update.
        static_cast<AppUpdaterDelegate &>(*controller).updateSessionWillFinish();
    }
    return controller;
}

// What the status item says, as a reader would read it.
QString statusText(const QWidget *item)
{
    // Error and info messages are tagged by isError, and progress rows by their message. Anything
    // else counts as a card whose labels are joined by spaces, for example "[card, tinted] Version
    // 2.1 available" for a tinted card with one label.
    if (const auto *message = qobject_cast<const StatusMessage *>(item)) {
        return QStringLiteral("[%1] ").arg(message->isError() ? QStringLiteral("error") : QStringLiteral("info")) +
               message->message();
    }
    if (const auto *progress = qobject_cast<const ProgressRow *>(item)) {
        return QStringLiteral("[progress] ") + progress->message();
    }
    // Labels are joined in the order findChildren returns them, so the expected texts depend on
    // the card's child order.
    QStringList texts;
    for (const QLabel *label : item->findChildren<QLabel *>()) {
        texts << label->text();
    }
    const auto *card = qobject_cast<const CardRow *>(item);
    return QStringLiteral("[card%1] ").arg(card && card->tint() ? QStringLiteral(", tinted") : QString()) +
           texts.join(QLatin1Char(' '));
}

} // namespace

class tst_UpdatesSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsEachStateOfTheController_data();
    void showsEachStateOfTheController();
    void rowsActOnTheController();
    void badgeShowsOnlyWhileAnUpdateIsAvailable();
};

void tst_UpdatesSection::initTestCase()
{
    // Fixes the locale so the month name and time format in lastCheckedText do not depend on the
    // machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void tst_UpdatesSection::showsEachStateOfTheController_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("status");
    // checkRow says whether a check row exists. canCheck is the enabled state of that row or, when
    // there is no row, of the card's install button.
    QTest::addColumn<bool>("checkRow");
    QTest::addColumn<bool>("canCheck");
    QTest::addColumn<bool>("switchEnabled");

    // Built with the same function the section uses; the text's format itself is pinned in
    // rowsActOnTheController.
    const QString lastChecked = UpdatesSection::lastCheckedText(checkedAt);
    QTest::newRow("not started") << State::notStarted << QStringLiteral("[card] Not checked yet") << true << false
                                 << true;
    QTest::newRow("not configured")
        << State::notConfigured
        << QStringLiteral("[info] Automatic updates are not configured for this build. Download releases from the "
                          "Product Page.")
        << true << false << false;
    // With a version available there is no check row, and the tinted card's install button takes
    // its place.
    QTest::newRow("a new version") << State::available << QStringLiteral("[card, tinted] Version 2.1 available")
                                   << false << true << true;
    QTest::newRow("up to date") << State::upToDate << QStringLiteral("[card] Up to date") << true << true << true;
    QTest::newRow("failed: the fixed sentence, never the error's")
        << State::failed << QStringLiteral("[error] Could not check for updates. Try again.") << true << true << true;
    QTest::newRow("checking") << State::checking << QStringLiteral("[progress] Checking for updates\u2026") << true
                              << true << true;
    // After a found update is dismissed, the status goes back to a plain card showing the last
    // check time instead of the version.
    QTest::newRow("found, then dismissed: the last check")
        << State::availableThenDismissed << QStringLiteral("[card] ") + lastChecked << true << true << true;
}

void tst_UpdatesSection::showsEachStateOfTheController()
{
    QFETCH(State, state);
    QFETCH(QString, status);
    QFETCH(bool, checkRow);
    QFETCH(bool, canCheck);
    QFETCH(bool, switchEnabled);
    InMemoryUpdaterSettings settings;
    const auto controller = controllerIn(state, settings);
    UpdatesSection section(controller.get());

    QCOMPARE(statusText(section.statusItem()), status);
    QCOMPARE(section.checkRow() != nullptr, checkRow);
    if (checkRow) {
        QCOMPARE(section.checkRow()->isEnabled(), canCheck);
    } else {
        QVERIFY2(section.installButton(), "the card's button is the way to check");
        QCOMPARE(section.installButton()->text(), QStringLiteral("Install\u2026"));
        QCOMPARE(section.installButton()->isEnabled(), canCheck);
    }
    QCOMPARE(section.notificationsSwitch()->text(), QStringLiteral("Update Notifications"));
    QCOMPARE(section.notificationsSwitch()->isEnabled(), switchEnabled);
    // The switch starts off in every state, whatever the controller has done.
    QVERIFY(!section.notificationsSwitch()->isChecked());
    const QList<QLabel *> labels = section.findChildren<QLabel *>();
    // The schedule sentence is shown in every state, including the unconfigured one.
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
        return label->text() == QLatin1String("Checked daily. You choose when to install.");
    }));
}

void tst_UpdatesSection::rowsActOnTheController()
{
    // Only the start is compared, so whatever the locale's time format appends after the minutes
    // is left free.
    QVERIFY(UpdatesSection::lastCheckedText(checkedAt).startsWith(QLatin1String("Last checked Mar 5, 2027 2:07")));

    // Not started: the switch can be turned, but without an updater it stays off.
    InMemoryUpdaterSettings settings;
    // Shares settings with the started controller below, so the click here must leave nothing
    // behind that turns the switch on there.
    const auto idle = controllerIn(State::notStarted, settings);
    UpdatesSection idleSection(idle.get());
    // The switch accepts the click, but the section puts it back to off while no updater is
    // running.
    idleSection.notificationsSwitch()->click();
    QVERIFY(!idleSection.notificationsSwitch()->isChecked());

    // Two replies for the two check clicks below, handed out in order.
    const auto controller =
        AppUpdateController::create_null(settings, {UpdateCheckReply::upToDate(checkedAt),
                                                    UpdateCheckReply::available(QStringLiteral("2.1"), checkedAt)});
    controller->start();
    UpdatesSection section(controller.get());
    section.show();

    // With a started controller, turning the switch on enables notifications, and the switch stays
    // checked.
    section.notificationsSwitch()->click();
    QVERIFY(controller->notificationsEnabled());
    QVERIFY(section.notificationsSwitch()->isChecked());

    section.checkRow()->click();
    QCOMPARE(statusText(section.statusItem()), QStringLiteral("[card] Up to date"));
    section.checkRow()->click();
    QCOMPARE(statusText(section.statusItem()), QStringLiteral("[card, tinted] Version 2.1 available"));
    // Once a version is available, the check row is removed and the install button becomes the
    // only way to check.
    QVERIFY(!section.checkRow());

    // Nothing left to say: the check runs on, while the new version stays on show.
    section.installButton()->click();
    // The outcome moves to checking, yet the status item is not replaced by the progress row that
    // a checking state shows.
    QCOMPARE(controller->checkOutcome().kind, AppUpdateController::CheckOutcome::Kind::checking);
    QCOMPARE(statusText(section.statusItem()), QStringLiteral("[card, tinted] Version 2.1 available"));
}

void tst_UpdatesSection::badgeShowsOnlyWhileAnUpdateIsAvailable()
{
    InMemoryUpdaterSettings settings;
    const auto controller = controllerIn(State::upToDate, settings);
    QWidget holder;
    // The badge's parent is shown, so isVisible reflects only whether the badge hides itself.
    auto *badge = new UpdateBadge(controller.get(), &holder);
    holder.show();
    QVERIFY(!badge->isVisible());
    QCOMPARE(badge->accessibleName(), QStringLiteral("New version available"));

    // Announces an update with empty URLs through the delegate interface; only the version is
    // needed to make the badge appear.
    static_cast<AppUpdaterDelegate &>(*controller)
        .updateWillBeShown(true, AvailableUpdate{QStringLiteral("2.1"), {}, {}}, true);
    QVERIFY(badge->isVisible());
    QCOMPARE(badge->sizeHint(), QSize(7, 7));

    // Ending the session hides the badge again, matching the dismissed state of the section.
    static_cast<AppUpdaterDelegate &>(*controller).updateSessionWillFinish();
    QVERIFY(!badge->isVisible());
}

QTEST_MAIN(tst_UpdatesSection)
#include "tst_UpdatesSection.moc"
