/*
 * Checks LaunchAtLoginStore over a null SystemLaunchAtLoginController made by create_null, whose
 * first argument is the starting status and whose second, as these tests use it, decides whether
 * writes succeed. Each store test asks the controller for its status tracker and keeps a raw
 * pointer to it before moving it into the store, since only those handles are left to inspect
 * afterwards. Accepted writes must reach the controller once per real change, with one
 * enabledChanged each; a refused write must show the new value, spring back and log one critical
 * line.
 */
#include "QuilletKit/Runtime/LaunchAtLoginStore.h"
#include "QuilletKit/Runtime/SystemLaunchAtLoginController.h"
#include "Support/LogCapture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;

class tst_LaunchAtLoginStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void acceptedChangesAreRegistered_data();
    void acceptedChangesAreRegistered();
    void refusedChangeSpringsBack();
    void trackerRecordsOnlyOnceAskedFor();
};

// Rows give the starting status, the writes in order, what the controller must be asked to
// register, and the enabledChanged count; in "on, then off again" both writes differ from the
// stored value, so both register and notify twice.
void tst_LaunchAtLoginStore::acceptedChangesAreRegistered_data()
{
    QTest::addColumn<bool>("initial");
    QTest::addColumn<QList<bool>>("writes");
    QTest::addColumn<QList<bool>>("registered");
    QTest::addColumn<int>("notifications");

    QTest::newRow("switching off") << true << QList<bool>{false} << QList<bool>{false} << 1;
    QTest::newRow("on, then off again") << false << QList<bool>{true, false} << QList<bool>{true, false} << 2;
    QTest::newRow("writing the current value calls nothing") << false << QList<bool>{false} << QList<bool>{} << 0;
    // The second true matches what the first stored, so it neither registers nor notifies.
    QTest::newRow("a repeated write registers once") << false << QList<bool>{true, true} << QList<bool>{true} << 1;
}

void tst_LaunchAtLoginStore::acceptedChangesAreRegistered()
{
    QFETCH(bool, initial);
    QFETCH(QList<bool>, writes);
    QFETCH(QList<bool>, registered);
    QFETCH(int, notifications);
    TestSupport::LogCapture log;
    auto controller = SystemLaunchAtLoginController::create_null(initial, true);
    const auto tracker = controller->track_statusChanges();
    auto *system = controller.get();

    LaunchAtLoginStore store(std::move(controller));
    QCOMPARE(store.isEnabled(), initial);
    QSignalSpy changes(&store, &LaunchAtLoginStore::enabledChanged);
    for (const bool value : writes) {
        store.setEnabled(value);
    }

    QCOMPARE(tracker->values(), registered);
    QCOMPARE(changes.count(), notifications);
    // Every row has at least one write, so last() is defined.
    QCOMPARE(store.isEnabled(), writes.last());
    QCOMPARE(system->currentStatus(), writes.last());
    QVERIFY(log.lines().isEmpty());
}

void tst_LaunchAtLoginStore::refusedChangeSpringsBack()
{
    TestSupport::LogCapture log;
    auto controller = SystemLaunchAtLoginController::create_null(false, false);
    const auto tracker = controller->track_statusChanges();
    auto *system = controller.get();
    LaunchAtLoginStore store(std::move(controller));
    QList<bool> seen;
    // Records the value at each emission, to show the order true then false.
    connect(&store, &LaunchAtLoginStore::enabledChanged, this, [&] { seen.append(store.isEnabled()); });
    QSignalSpy updating(&store, &LaunchAtLoginStore::updatingStateChanged);

    store.setEnabled(true);

    QCOMPARE(seen, (QList<bool>{true, false}));
    QCOMPARE(store.isEnabled(), false);
    QCOMPARE(store.isUpdatingState(), false);
    QCOMPARE(updating.count(), 2);
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral("LaunchAtLoginStore: Failed to update launch at login registration")});
    QCOMPARE(log.types(), QList<QtMsgType>{QtCriticalMsg});
    QVERIFY(tracker->values().isEmpty());
    QCOMPARE(system->currentStatus(), false);
}

void tst_LaunchAtLoginStore::trackerRecordsOnlyOnceAskedFor()
{
    auto controller = SystemLaunchAtLoginController::create_null(false, true);
    QVERIFY(controller->setEnabled(true));

    const auto tracker = controller->track_statusChanges();
    QVERIFY(tracker->values().isEmpty());
    QVERIFY(controller->setEnabled(false));

    QCOMPARE(tracker->values(), QList<bool>{false});
    QCOMPARE(controller->track_statusChanges(), tracker);
}

QTEST_GUILESS_MAIN(tst_LaunchAtLoginStore)
#include "tst_LaunchAtLoginStore.moc"
