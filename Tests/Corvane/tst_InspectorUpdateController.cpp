/*
 * Tests AppUpdateController mostly through create_null, which takes in-memory settings and a list
 * of scripted UpdateCheckReply values. One test uses createSystem with a virtual scheduler and a
 * manual wall clock. published flattens everything a page shows into one string, so a whole state
 * is compared in a single QCOMPARE. The cases cover: validation of the feed URL and key at
 * start(); replies being used up one per check, in order; nothing happening while no updater
 * exists; an updater that fails to start being logged and retried at the next start; and delegate
 * callbacks changing the state directly.
 */
#include "Corvane/AppUpdateController.h"
#include "Corvane/FeedUpdater.h"
#include "Corvane/UpdaterSettings.h"
#include "Support/LogCapture.h"
#include "Support/ManualWallClock.h"
#include "Support/VirtualScheduler.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Corvane;

namespace {

using Outcome = AppUpdateController::CheckOutcome;

const QString goodFeed = QStringLiteral("https://updates.example.org/mapper/feed.json");
// 32 bytes give 44 base64 characters, ending in a single '=' of padding.
const QString goodKey = QString::fromLatin1(QByteArray(32, 'k').toBase64());
const QDateTime t1 = QDateTime::fromSecsSinceEpoch(1'800'000'000);
// t2 is 86 400 seconds after t1, so a later check shows a different last-checked time.
const QDateTime t2 = QDateTime::fromSecsSinceEpoch(1'800'086'400);

// An invalid QVariant leaves the key unset. This lets rows test a missing feed or key separately
// from a wrong value.
InMemoryUpdaterSettings settingsWith(const QVariant &feed, const QVariant &key)
{
    InMemoryUpdaterSettings settings;
    if (feed.isValid()) {
        settings.setValue(FeedUpdater::feedUrlKey, feed);
    }
    if (key.isValid()) {
        settings.setValue(FeedUpdater::publicKeyKey, key);
    }
    return settings;
}

// Everything a page shows of the controller, in one comparable line.
QString published(const AppUpdateController &controller)
{
    // Indexed by int(outcome.kind), so the list must follow the order of Outcome::Kind's
    // enumerators.
    static const QStringList kinds{QStringLiteral("notChecked"), QStringLiteral("checking"), QStringLiteral("upToDate"),
                                   QStringLiteral("available"), QStringLiteral("failed")};
    const Outcome &outcome = controller.checkOutcome();
    // The failure text is added in parentheses only when it is non-empty. A missing version or
    // check time prints "-". For example: "upToDate | available no - | can check yes | automatic
    // no | last " followed by the ISO time.
    return QStringLiteral("%1%2 | available %3 %4 | can check %5 | automatic %6 | last %7")
        .arg(kinds.at(int(outcome.kind)),
             outcome.failure.isEmpty() ? QString() : QStringLiteral(" (") + outcome.failure + QLatin1Char(')'),
             controller.isUpdateAvailable() ? QStringLiteral("yes") : QStringLiteral("no"),
             controller.availableVersion().value_or(QStringLiteral("-")),
             controller.canCheckForUpdates() ? QStringLiteral("yes") : QStringLiteral("no"),
             controller.notificationsEnabled() ? QStringLiteral("yes") : QStringLiteral("no"),
             controller.lastCheckedAt() ? controller.lastCheckedAt()->toString(Qt::ISODate) : QStringLiteral("-"));
}

} // namespace

class tst_InspectorUpdateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void configurationIsValidatedBeforeAnyUpdaterExists_data();
    void configurationIsValidatedBeforeAnyUpdaterExists();
    void scriptedRepliesDriveThePublishedFields_data();
    void scriptedRepliesDriveThePublishedFields();
    void repliesAreReplayedInOrder();
    void nothingHappensWithoutAnUpdater();
    void updaterThatFailsToStartIsDroppedAndTriedAgain();
    void callbacksActWhoeverStartedTheCheck_data();
    void callbacksActWhoeverStartedTheCheck();
};

void tst_InspectorUpdateController::configurationIsValidatedBeforeAnyUpdaterExists_data()
{
    QTest::addColumn<QVariant>("feed");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<bool>("usable");

    const QVariant feed = goodFeed;
    const QVariant key = goodKey;
    QTest::newRow("https and a 32-byte key") << feed << key << true;
    QTest::newRow("http to localhost") << QVariant(QStringLiteral("http://localhost:8080/feed.json")) << key << true;
    QTest::newRow("http to 127.0.0.1") << QVariant(QStringLiteral("http://127.0.0.1/feed.json")) << key << true;
    QTest::newRow("http to [::1]") << QVariant(QStringLiteral("http://[::1]:8080/feed.json")) << key << true;
    QTest::newRow("http to a public host")
        << QVariant(QStringLiteral("http://updates.example.org/feed.json")) << key << false;
    QTest::newRow("http to another loopback address")
        << QVariant(QStringLiteral("http://127.0.0.2/feed.json")) << key << false;
    QTest::newRow("scheme in capitals") << QVariant(QStringLiteral("HTTPS://updates.example.org/feed.json")) << key
                                        << false;
    QTest::newRow("no host") << QVariant(QStringLiteral("https:///feed.json")) << key << false;
    QTest::newRow("not an address") << QVariant(QStringLiteral("feed.json")) << key << false;
    QTest::newRow("feed stored as a Boolean") << QVariant(true) << key << false;
    QTest::newRow("no feed") << QVariant() << key << false;
    QTest::newRow("no key") << feed << QVariant() << false;
    QTest::newRow("key of 31 bytes") << feed << QVariant(QString::fromLatin1(QByteArray(31, 'k').toBase64())) << false;
    QTest::newRow("key of 33 bytes") << feed << QVariant(QString::fromLatin1(QByteArray(33, 'k').toBase64())) << false;
    QTest::newRow("key with a line break")
        << feed << QVariant(goodKey.left(20) + QLatin1Char('\n') + goodKey.mid(20)) << false;
    // chopped(1) drops the single '=', leaving 43 characters.
    QTest::newRow("key without its padding") << feed << QVariant(goodKey.chopped(1)) << false;
    // Bytes of 0xfb encode to the alphabet's last two symbols, which are '-' and '_' in the URL
    // alphabet instead of '+' and '/'.
    QTest::newRow("key in the URL alphabet")
        << feed
        << QVariant(QString::fromLatin1(
               QByteArray(32, char(0xfb)).toBase64(QByteArray::Base64UrlEncoding | QByteArray::KeepTrailingEquals)))
        << false;
    QTest::newRow("key stored as a number") << feed << QVariant(32) << false;
}

void tst_InspectorUpdateController::configurationIsValidatedBeforeAnyUpdaterExists()
{
    QFETCH(QVariant, feed);
    QFETCH(QVariant, key);
    QFETCH(bool, usable);
    // The log must stay empty: a refused configuration shows up only as the unavailable message.
    TestSupport::LogCapture log;
    InMemoryUpdaterSettings settings = settingsWith(feed, key);
    // No scripted replies, because no check is made here.
    const auto controller = AppUpdateController::create_null(settings, {});
    QSignalSpy message(controller.get(), &AppUpdateController::unavailableMessageChanged);

    controller->start();
    controller->start();

    // Calling start() twice shows how repeated starts are handled.
    QCOMPARE(controller->hasUpdater(), usable);
    QCOMPARE(controller->canCheckForUpdates(), usable);
    QCOMPARE(controller->unavailableMessage(),
             usable ? std::nullopt
                    : std::optional(QStringLiteral("Automatic updates are not configured for this build. "
                                                   "Download releases from the Product Page.")));
    // A refused configuration is checked again at every start; a running updater is left alone.
    QCOMPARE(message.count(), usable ? 1 : 2);
    QVERIFY(log.lines().isEmpty());
}

void tst_InspectorUpdateController::scriptedRepliesDriveThePublishedFields_data()
{
    QTest::addColumn<QList<UpdateCheckReply>>("replies");
    QTest::addColumn<QString>("state");

    QTest::newRow("available") << QList{UpdateCheckReply::available(QStringLiteral("2.1"), t1)}
                               << QStringLiteral(
                                      "available | available yes 2.1 | can check yes | automatic no | last ") +
                                      t1.toString(Qt::ISODate);
    QTest::newRow("unsuccessful")
        << QList{UpdateCheckReply::unsuccessful(t1)}
        << QStringLiteral("failed (This computer is not connected to the internet.) | available no - | can check yes "
                          "| automatic no | last ") +
               t1.toString(Qt::ISODate);
    QTest::newRow("up to date") << QList{UpdateCheckReply::upToDate(t1)}
                                << QStringLiteral("upToDate | available no - | can check yes | automatic no | last ") +
                                       t1.toString(Qt::ISODate);
    QTest::newRow("no reply left") << QList<UpdateCheckReply>()
                                   << QStringLiteral(
                                          "checking | available no - | can check yes | automatic no | last -");
}

void tst_InspectorUpdateController::scriptedRepliesDriveThePublishedFields()
{
    QFETCH(QList<UpdateCheckReply>, replies);
    QFETCH(QString, state);
    InMemoryUpdaterSettings settings = settingsWith(goodFeed, goodKey);
    const auto controller = AppUpdateController::create_null(settings, replies);
    controller->start();
    // Once started with a usable configuration, the controller can check but has not checked yet.
    QCOMPARE(published(*controller),
             QStringLiteral("notChecked | available no - | can check yes | automatic no | last -"));
    // Created after start(), so the spy counts only the changes made by the check.
    QSignalSpy changed(controller.get(), &AppUpdateController::changed);

    // Uses the next scripted reply. With none left, the outcome stays at checking and no check
    // time is recorded.
    controller->checkForUpdates();

    QCOMPARE(published(*controller), state);
    QVERIFY(!changed.isEmpty());
}

void tst_InspectorUpdateController::repliesAreReplayedInOrder()
{
    InMemoryUpdaterSettings settings = settingsWith(goodFeed, goodKey);
    const auto controller = AppUpdateController::create_null(
        settings, {UpdateCheckReply::available(QStringLiteral("2.1"), t1), UpdateCheckReply::upToDate(t2)});
    controller->start();

    controller->checkForUpdates();
    QCOMPARE(published(*controller),
             QStringLiteral("available | available yes 2.1 | can check yes | automatic no | last ") +
                 t1.toString(Qt::ISODate));
    controller->checkForUpdates();
    QCOMPARE(published(*controller),
             QStringLiteral("upToDate | available no - | can check yes | automatic no | last ") +
                 t2.toString(Qt::ISODate));
    // A third check with no reply left stays at checking but keeps t2. The last-checked time is
    // only replaced when a reply arrives.
    controller->checkForUpdates();
    QCOMPARE(published(*controller),
             QStringLiteral("checking | available no - | can check yes | automatic no | last ") +
                 t2.toString(Qt::ISODate));

    QSignalSpy automatic(controller.get(), &AppUpdateController::notificationsEnabledChanged);
    // The setting goes to the null updater and is read back from it, with exactly one change
    // signal.
    controller->setNotificationsEnabled(true);
    QVERIFY2(controller->notificationsEnabled(), "through the updater's observation");
    QCOMPARE(automatic.count(), 1);
}

void tst_InspectorUpdateController::nothingHappensWithoutAnUpdater()
{
    // http to a public host is refused, so no updater is ever built.
    InMemoryUpdaterSettings settings = settingsWith(QStringLiteral("http://updates.example.org/feed.json"), goodKey);
    const auto controller = AppUpdateController::create_null(settings, {UpdateCheckReply::upToDate(t1)});
    const QString untouched = QStringLiteral("notChecked | available no - | can check no | automatic no | last -");

    // Before start(), the check and the setter are both ignored, even though a reply is scripted.
    controller->checkForUpdates();
    controller->setNotificationsEnabled(true);
    QCOMPARE(published(*controller), untouched);

    // After start() it is the same: the refused configuration never leads to an updater, so the
    // state stays as it was.
    controller->start();
    controller->checkForUpdates();
    controller->setNotificationsEnabled(true);
    QCOMPARE(published(*controller), untouched);
}

void tst_InspectorUpdateController::updaterThatFailsToStartIsDroppedAndTriedAgain()
{
    // The controller lets http reach a feed on this machine; the feed updater itself reads https feeds only.
    TestSupport::LogCapture log;
    TestSupport::VirtualScheduler scheduler;
    TestSupport::ManualWallClock wallClock;
    // The http localhost feed passes the controller's own validation, so createSystem tries to
    // start a real FeedUpdater.
    InMemoryUpdaterSettings settings = settingsWith(QStringLiteral("http://localhost/feed.json"), goodKey);
    const auto controller = AppUpdateController::createSystem(settings, QStringLiteral("Mapper"), QStringLiteral("2.0"),
                                                              scheduler, wallClock);
    const QString reason = QStringLiteral("The update feed's address is not the https address of a file.");

    controller->start();

    // The updater's reason gets the "Updates are unavailable: " prefix for display, and one log
    // line with the category prefix.
    QCOMPARE(controller->unavailableMessage(), std::optional(QStringLiteral("Updates are unavailable: ") + reason));
    QVERIFY(!controller->hasUpdater());
    QVERIFY(!controller->canCheckForUpdates());
    QCOMPARE(log.linesOf(QStringLiteral("AppUpdateController")),
             QStringList{QStringLiteral("AppUpdateController: ") + reason});
    // The updater's own schedule was never set up; a later start builds a new one and fails the same way.
    QCOMPARE(scheduler.pendingCount(), 0);
    // Each start() builds a new updater, so the same failure is logged a second time.
    controller->start();
    QCOMPARE(log.linesOf(QStringLiteral("AppUpdateController")).size(), 2);

    // The settings are changed in place, and the test expects the next start() to read the new
    // feed.
    settings.setValue(FeedUpdater::feedUrlKey, goodFeed);
    controller->start();
    QVERIFY(controller->hasUpdater());
    QVERIFY(!controller->unavailableMessage());
    QVERIFY(controller->canCheckForUpdates());
    // A feed updater that starts has notifications on by default.
    QVERIFY2(controller->notificationsEnabled(), "the feed updater checks on its own unless told not to");
}

void tst_InspectorUpdateController::callbacksActWhoeverStartedTheCheck_data()
{
    QTest::addColumn<UpdaterError>("error");
    QTest::addColumn<Outcome>("outcome");

    // Only the updater domain's noUpdateFound code leaves the outcome at checking with no failure.
    // The same code from another domain, or any other code, makes the outcome failed, using the
    // error's message.
    QTest::newRow("the updater's own no-update error is no failure")
        << UpdaterError{UpdaterError::updaterDomain, UpdaterError::noUpdateFound, QStringLiteral("Up to date")}
        << Outcome{Outcome::Kind::checking, {}};
    QTest::newRow("1001 from elsewhere is a failure")
        << UpdaterError{QStringLiteral("QNetworkReply"), 1001, QStringLiteral("Elsewhere")}
        << Outcome::failed(QStringLiteral("Elsewhere"));
    QTest::newRow("the updater's other errors are failures")
        << UpdaterError{UpdaterError::updaterDomain, UpdaterError::checkFailed, QStringLiteral("Bad feed")}
        << Outcome::failed(QStringLiteral("Bad feed"));
}

// The controller starts a check itself. The test then calls the delegate methods directly, as an
// updater would, and each row ends by aborting with its error.
void tst_InspectorUpdateController::callbacksActWhoeverStartedTheCheck()
{
    QFETCH(UpdaterError, error);
    QFETCH(Outcome, outcome);
    InMemoryUpdaterSettings settings = settingsWith(goodFeed, goodKey);
    const auto controller = AppUpdateController::create_null(settings, {});
    controller->start();
    controller->checkForUpdates();
    // The controller is its own AppUpdaterDelegate, so the calls go through the base interface.
    AppUpdaterDelegate &delegate = *controller;
    QVERIFY(delegate.supportsGentleScheduledUpdateReminders());

    // Shown quietly or not, the update is there.
    delegate.updateWillBeShown(false, AvailableUpdate{QStringLiteral("3.0"), {}, {}}, false);
    QVERIFY(controller->isUpdateAvailable());
    QCOMPARE(controller->availableVersion(), std::optional(QStringLiteral("3.0")));
    // Every error row, including noUpdateFound, clears the available version that
    // updateWillBeShown had set.
    delegate.didAbortWithError(error);

    QCOMPARE(controller->checkOutcome(), outcome);
    QVERIFY(!controller->isUpdateAvailable());
    QVERIFY(!controller->availableVersion());
}

QTEST_GUILESS_MAIN(tst_InspectorUpdateController)
#include "tst_InspectorUpdateController.moc"
