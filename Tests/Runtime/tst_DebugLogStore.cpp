/*
 * Tests the debug log store. A store built without recording ignores appends and stays silent. A
 * recording store prefixes each entry with its sequence number as "#n text" and keeps only the
 * newest entries within its capacity. Clearing always announces the entries and restarts numbering
 * at 1. Debug features cannot be switched on by launch arguments.
 */
#include "QuilletKit/Runtime/DebugFeatures.h"
#include "QuilletKit/Runtime/DebugLogStore.h"

#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;

class tst_DebugLogStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shippedStoreStaysEmpty();
    void clearAlwaysTellsListenersOfEntries();
    void recordingStoreKeepsTheNewestEntries_data();
    void recordingStoreKeepsTheNewestEntries();
    void clearRestartsNumbering();
    void launchArgumentsNeverEnableDebugFeatures();
};

void tst_DebugLogStore::shippedStoreStaysEmpty()
{
    // No recording argument, so the store does not record despite its capacity of 200.
    DebugLogStore store(200);
    QSignalSpy entriesSpy(&store, &DebugLogStore::entriesChanged);
    QSignalSpy numberSpy(&store, &DebugLogStore::nextSequenceNumberChanged);

    store.append(QStringLiteral("[session] begin"));
    // An empty line is ignored too.
    store.append(QString());

    QVERIFY(!store.isRecording());
    QVERIFY(store.entries().isEmpty());
    QCOMPARE(store.combinedText(), QString());
    QCOMPARE(store.nextSequenceNumber(), 1);
    QVERIFY(!store.capturesMissionControlDrags());
    QVERIFY(entriesSpy.isEmpty());
    QVERIFY(numberSpy.isEmpty());
}

void tst_DebugLogStore::clearAlwaysTellsListenersOfEntries()
{
    DebugLogStore store(200);
    QSignalSpy entriesSpy(&store, &DebugLogStore::entriesChanged);
    QSignalSpy numberSpy(&store, &DebugLogStore::nextSequenceNumberChanged);

    store.clear();

    // Clearing announces the entries even when there were none.
    QCOMPARE(entriesSpy.size(), 1);
    // The sequence number is already 1, so clearing does not announce it.
    QVERIFY(numberSpy.isEmpty()); // still 1
    QCOMPARE(store.nextSequenceNumber(), 1);
    QVERIFY(store.entries().isEmpty());
}

void tst_DebugLogStore::recordingStoreKeepsTheNewestEntries_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("appended");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("below capacity") << 3 << 2 << QStringList{QStringLiteral("#1 line 1"), QStringLiteral("#2 line 2")};
    QTest::newRow("at capacity") << 2 << 2 << QStringList{QStringLiteral("#1 line 1"), QStringLiteral("#2 line 2")};
    // Capacity 2 after five appends keeps only entries 4 and 5, and numbering continues instead of
    // restarting after entries are dropped.
    QTest::newRow("oldest dropped") << 2 << 5 << QStringList{QStringLiteral("#4 line 4"), QStringLiteral("#5 line 5")};
    QTest::newRow("no capacity") << 0 << 3 << QStringList{};
    // A negative capacity behaves like zero: nothing is kept.
    QTest::newRow("negative capacity") << -4 << 3 << QStringList{};
}

void tst_DebugLogStore::recordingStoreKeepsTheNewestEntries()
{
    QFETCH(int, capacity);
    QFETCH(int, appended);
    QFETCH(QStringList, expected);

    DebugLogStore store(capacity, DebugLogStore::Recording::on);
    for (int i = 1; i <= appended; ++i) {
        store.append(QStringLiteral("line %1").arg(i));
    }

    QCOMPARE(store.entries(), expected);
    QCOMPARE(store.combinedText(), expected.join(QLatin1Char('\n')));
    // Clamps the capacity at zero, so the bound also holds for the negative row.
    QVERIFY(store.entries().size() <= std::max(capacity, 0));
}

void tst_DebugLogStore::clearRestartsNumbering()
{
    DebugLogStore store(10, DebugLogStore::Recording::on);
    store.append(QStringLiteral("a"));
    store.append(QStringLiteral("b"));
    QSignalSpy numberSpy(&store, &DebugLogStore::nextSequenceNumberChanged);

    store.clear();
    store.append(QStringLiteral("c"));

    // The first entry after a clear is numbered #1 again.
    QCOMPARE(store.entries(), QStringList{QStringLiteral("#1 c")});
    QCOMPARE(numberSpy.size(), 2); // back to 1, then on to 2
}

void tst_DebugLogStore::launchArgumentsNeverEnableDebugFeatures()
{
    QVERIFY(!DebugFeatures::isAvailable());
    QVERIFY(!DebugFeatures::enabled({}));
    // Even the explicit flag does not enable debug features.
    QVERIFY(!DebugFeatures::enabled({QStringLiteral("verrow"), QStringLiteral("--debug-features")}));
}

QTEST_GUILESS_MAIN(tst_DebugLogStore)
#include "tst_DebugLogStore.moc"
