/*
 * Tests the update controller over a stub updater that each test hands in by unique_ptr, keeping a
 * raw pointer to drive the stub and count its calls. Signal spies check that each property
 * announces only real changes. The cases cover a start that fails with a logged message, a start
 * that succeeds, update announcements turning availability on and a finished session turning it
 * off, switching automatic checks, and the system factory running without a configured feed.
 */
#include "QuilletKit/Platform/UserDefaults.h"
#include "QuilletKit/Runtime/AppUpdateController.h"
#include "QuilletKit/Runtime/StubbedAppUpdater.h"
#include "Support/LogCapture.h"
#include "Support/VirtualScheduler.h"

#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;

class tst_AppUpdateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedStartPublishesTheUnavailableMessage();
    void successfulStartChangesNothing();
    void updateAvailableFollowsTheAnnouncement_data();
    void updateAvailableFollowsTheAnnouncement();
    void automaticChecksSwitchThroughTheUpdater();
    void withoutAConfiguredFeedTheSystemUpdaterFailsHonestly();
};

void tst_AppUpdateController::failedStartPublishesTheUnavailableMessage()
{
    TestSupport::LogCapture log;
    // Giving the stub an error text makes its start fail with that text.
    auto updater = std::make_unique<StubbedAppUpdater>(QStringLiteral("No update feed is configured."));
    // Remains valid because the controller, which now owns the updater, lives until the end of the
    // test.
    auto *stub = updater.get();
    AppUpdateController controller(std::move(updater));
    QSignalSpy message(&controller, &AppUpdateController::unavailableMessageChanged);
    QSignalSpy available(&controller, &AppUpdateController::updateAvailableChanged);

    controller.start();
    // A second failing start reaches the updater again, but the message is already set, so no
    // second change is announced.
    controller.start();

    QCOMPARE(
        controller.unavailableMessage(),
        std::optional(QStringLiteral("Updates are unavailable. Please download the latest app from the website.")));
    QCOMPARE(message.count(), 1);
    QVERIFY(!controller.isUpdateAvailable());
    QVERIFY(available.isEmpty());
    // The updater's own error text goes into the log at critical level, while the user sees the
    // fixed unavailable text.
    QCOMPARE(log.lines().first(),
             QStringLiteral("AppUpdateController: Updater unavailable: No update feed is configured."));
    QCOMPARE(log.types().first(), QtCriticalMsg);
    // Later calls still reach the updater.
    QCOMPARE(stub->startCount(), 2);
    controller.checkForUpdates();
    QCOMPARE(stub->checkCount(), 1);
}

void tst_AppUpdateController::successfulStartChangesNothing()
{
    TestSupport::LogCapture log;
    auto updater = std::make_unique<StubbedAppUpdater>();
    auto *stub = updater.get();
    AppUpdateController controller(std::move(updater));
    // Constructing the controller registers it as the updater's delegate.
    QCOMPARE(stub->delegate(), &controller);
    QVERIFY(stub->delegate()->supportsGentleScheduledUpdateReminders());
    QSignalSpy message(&controller, &AppUpdateController::unavailableMessageChanged);
    QSignalSpy canCheck(&controller, &AppUpdateController::canCheckForUpdatesChanged);

    controller.start();

    QVERIFY(!controller.unavailableMessage());
    QVERIFY(message.isEmpty());
    QVERIFY(!controller.isUpdateAvailable());
    QVERIFY(log.lines().isEmpty());
    QVERIFY(controller.canCheckForUpdates());
    // A successful start makes checking possible and announces that change once.
    QCOMPARE(canCheck.count(), 1);
}

void tst_AppUpdateController::updateAvailableFollowsTheAnnouncement_data()
{
    QTest::addColumn<bool>("shownByDriver");
    QTest::addColumn<bool>("userInitiated");
    QTest::newRow("in a window, on request") << true << true;
    QTest::newRow("quietly, after a scheduled check") << false << false;
}

void tst_AppUpdateController::updateAvailableFollowsTheAnnouncement()
{
    QFETCH(bool, shownByDriver);
    QFETCH(bool, userInitiated);
    auto updater = std::make_unique<StubbedAppUpdater>();
    auto *stub = updater.get();
    AppUpdateController controller(std::move(updater));
    controller.start();
    QSignalSpy available(&controller, &AppUpdateController::updateAvailableChanged);
    const AvailableUpdate update{QStringLiteral("1.3.0"), QUrl(QStringLiteral("https://example.org/notes")),
                                 QUrl(QStringLiteral("https://example.org/download"))};

    // Repeating the same announcement keeps availability on without a second change; the session
    // finishing turns it off, so two changes are counted in all.
    stub->simulate_updateWillBeShown(shownByDriver, update, userInitiated);
    QVERIFY(controller.isUpdateAvailable());
    stub->simulate_updateWillBeShown(shownByDriver, update, userInitiated);
    stub->simulate_updateSessionWillFinish();

    QVERIFY(!controller.isUpdateAvailable());
    QCOMPARE(available.count(), 2);
}

void tst_AppUpdateController::automaticChecksSwitchThroughTheUpdater()
{
    auto updater = std::make_unique<StubbedAppUpdater>();
    auto *stub = updater.get();
    AppUpdateController controller(std::move(updater));
    // Counts only the property's own change signal, separately from the willChange notices
    // collected below.
    QSignalSpy switched(&controller, &AppUpdateController::notificationsEnabledChanged);
    // What an observer of the whole controller reads at each of its notices.
    QList<bool> seenAtNotice;
    connect(&controller, &AppUpdateController::willChange, this,
            [&] { seenAtNotice.append(controller.notificationsEnabled()); });
    QVERIFY(controller.notificationsEnabled());

    controller.setNotificationsEnabled(false);
    // Setting the value that is already current changes nothing and announces nothing.
    controller.setNotificationsEnabled(false);

    QVERIFY(!controller.notificationsEnabled());
    // The switch is passed through to the updater's automatic-check setting.
    QVERIFY(!stub->automaticallyChecksForUpdates());
    QCOMPARE(switched.count(), 1);
    // Once before the change, once after it; an unchanged value tells nobody.
    QCOMPARE(seenAtNotice, (QList<bool>{true, false}));
}

void tst_AppUpdateController::withoutAConfiguredFeedTheSystemUpdaterFailsHonestly()
{
    TestSupport::LogCapture log;
    InMemoryUserDefaults defaults;
    TestSupport::VirtualScheduler scheduler;
    // Builds the platform controller over in-memory defaults and the virtual scheduler, with no
    // feed configured.
    const auto controller = AppUpdateController::createSystem(defaults, scheduler);

    controller->start();
    controller->checkForUpdates();
    // Advances virtual time by up to 72 hours, so any scheduled check or retry would have come due
    // and run.
    scheduler.runUntilIdle(std::chrono::hours(72));

    QCOMPARE(controller->unavailableMessage(), std::optional(AppUpdateController::unavailableText()));
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("AppUpdateController: Updater unavailable: No update feed is configured.")});
    QVERIFY(!controller->canCheckForUpdates());
    QVERIFY(!controller->isUpdateAvailable());
    // The failed start leaves no scheduled work behind.
    QCOMPARE(scheduler.pendingCount(), 0);
}

QTEST_MAIN(tst_AppUpdateController)
#include "tst_AppUpdateController.moc"
