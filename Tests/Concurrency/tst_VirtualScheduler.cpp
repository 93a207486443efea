/*
 * Pins down how VirtualScheduler behaves. Tasks fire in order of due time, ties fire in scheduling
 * order, and the clock moves only through advanceBy, runUntilIdle or spend. Work scheduled from
 * inside a callback joins the same advance if it falls due within it. post queues work for a later
 * turn at the current instant and never runs it inline. Copies of a TaskHandle share one task, so
 * cancelling any copy stops it, and cancelling a task that has already run changes nothing.
 */
#include "Support/VirtualScheduler.h"

#include <QtTest>

using namespace Concurrency;
using namespace TestSupport;

namespace {

// One scheduled callback: `name` fires after `delayMs`; when `cancels` names another callback, firing this one
// cancels that one.
struct Step
{
    QString name;
    int delayMs;
    // An empty string means this step cancels nothing.
    QString cancels;
};

} // namespace

// Registers the list type so a QTest data column can hold it.
Q_DECLARE_METATYPE(QList<Step>)

class tst_VirtualScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesInTimeThenSchedulingOrder_data();
    void firesInTimeThenSchedulingOrder();
    void postNeverRunsInline();
    void nestedWorkDueWithinTheAdvanceRuns();
    void cancelledHandleNeverFires();
    void repeatingLoopEndsWhenCancelled();
    void runUntilIdleStopsAtLimit();
    void timeSpentInACallbackDelaysWhatFellDue();
};

void tst_VirtualScheduler::firesInTimeThenSchedulingOrder_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<int>("advanceMs");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("pending");

    QTest::newRow("time order beats scheduling order")
        << QList<Step>{{QStringLiteral("late"), 20, {}}, {QStringLiteral("early"), 10, {}}} << 30
        << QStringList{QStringLiteral("early"), QStringLiteral("late")} << 0;
    QTest::newRow("equal times keep scheduling order")
        << QList<Step>{{QStringLiteral("a"), 10, {}}, {QStringLiteral("b"), 10, {}}, {QStringLiteral("c"), 10, {}}}
        << 10 << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << 0;
    QTest::newRow("not yet due stays pending")
        << QList<Step>{{QStringLiteral("due"), 10, {}}, {QStringLiteral("later"), 11, {}}} << 10
        << QStringList{QStringLiteral("due")} << 1;
    // Both steps fall due at 10ms. The canceller was scheduled first, so it runs first and cancels
    // the victim before its turn; the cancelled task no longer counts as pending.
    QTest::newRow("cancelled at the same instant by an earlier callback")
        << QList<Step>{{QStringLiteral("canceller"), 10, QStringLiteral("victim")}, {QStringLiteral("victim"), 10, {}}}
        << 10 << QStringList{QStringLiteral("canceller")} << 0;
    // first fires at 5ms, and the canceller at 10ms then cancels a handle that has already fired,
    // which changes nothing.
    QTest::newRow("a callback that already ran is not undone by cancelling it")
        << QList<Step>{{QStringLiteral("first"), 5, {}}, {QStringLiteral("canceller"), 10, QStringLiteral("first")}}
        << 10 << QStringList{QStringLiteral("first"), QStringLiteral("canceller")} << 0;
}

void tst_VirtualScheduler::firesInTimeThenSchedulingOrder()
{
    QFETCH(QList<Step>, steps);
    QFETCH(int, advanceMs);
    QFETCH(QStringList, expected);
    QFETCH(int, pending);

    VirtualScheduler scheduler;
    QStringList fired;
    QHash<QString, TaskHandle> handles;
    for (const Step &step : steps) {
        // step is captured by value because the loop reference moves on. handles is captured by
        // reference so that a canceller looks up its victim only when it fires, after every handle
        // has been inserted.
        handles.insert(step.name, scheduler.after(std::chrono::milliseconds(step.delayMs), [&, step] {
            fired << step.name;
            if (!step.cancels.isEmpty()) {
                // The lookup happens at fire time. Every name a row cancels belongs to a step
                // inserted before advanceBy.
                handles[step.cancels].cancel();
            }
        }));
    }

    scheduler.advanceBy(std::chrono::milliseconds(advanceMs));

    QCOMPARE(fired, expected);
    QCOMPARE(scheduler.pendingCount(), pending);
}

void tst_VirtualScheduler::postNeverRunsInline()
{
    VirtualScheduler scheduler;
    const MonotonicTime start = scheduler.now();
    bool ran = false;
    scheduler.post([&] { ran = true; });
    QVERIFY(!ran);

    scheduler.runPending();
    QVERIFY(ran);
    // runPending runs what is due now without moving the clock.
    QCOMPARE(scheduler.now(), start);
}

void tst_VirtualScheduler::nestedWorkDueWithinTheAdvanceRuns()
{
    VirtualScheduler scheduler;
    const MonotonicTime start = scheduler.now();
    QList<std::chrono::milliseconds> firedAt;
    auto record = [&] { firedAt << std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - start); };

    scheduler.after(10ms, [&] {
        record();
        scheduler.post(record);        // same instant, a later turn
        scheduler.after(5ms, record);  // still inside the advance
        scheduler.after(50ms, record); // beyond it
    });
    scheduler.advanceBy(20ms);

    // The task and its post both run at 10ms, and the 5ms child runs at 15ms. The 50ms child falls
    // due at 60ms, past the 20ms advance, so it is the one task left pending.
    QCOMPARE(firedAt, (QList<std::chrono::milliseconds>{10ms, 10ms, 15ms}));
    // The clock stops at the end of the advance, not at the time of the last task that ran.
    QCOMPARE(scheduler.now() - start, Duration(20ms));
    QCOMPARE(scheduler.pendingCount(), 1);
}

void tst_VirtualScheduler::cancelledHandleNeverFires()
{
    VirtualScheduler scheduler;
    bool ran = false;
    TaskHandle handle = scheduler.after(10ms, [&] { ran = true; });
    QVERIFY(handle.isActive());
    TaskHandle copy = handle;
    // The copy shares the task with the original. Cancelling through the copy makes both inactive
    // and removes the task from pending.
    copy.cancel();

    QVERIFY(!handle.isActive());
    scheduler.advanceBy(1s);
    QVERIFY(!ran);
    QCOMPARE(scheduler.pendingCount(), 0);
}

void tst_VirtualScheduler::repeatingLoopEndsWhenCancelled()
{
    VirtualScheduler scheduler;
    int ticks = 0;
    TaskHandle loop;
    // tick must be a std::function so it can name itself when it reschedules. Each tick replaces
    // loop with the handle of the next tick, so loop always refers to the task still pending.
    std::function<void()> tick = [&] {
        ++ticks;
        loop = scheduler.after(10ms, tick);
    };
    loop = scheduler.after(10ms, tick);

    scheduler.advanceBy(95ms);
    // Ticks at 10, 20, … 90ms make 9. The tenth, due at 100ms, lies beyond 95ms, and that is the
    // task loop.cancel() stops.
    QCOMPARE(ticks, 9);
    loop.cancel();
    scheduler.advanceBy(1s);
    QCOMPARE(ticks, 9);
}

void tst_VirtualScheduler::runUntilIdleStopsAtLimit()
{
    VirtualScheduler scheduler;
    const MonotonicTime start = scheduler.now();
    int ran = 0;
    scheduler.after(2s, [&] { ++ran; });
    scheduler.after(90s, [&] { ++ran; });

    // The limit bounds the clock. The 2s task runs, the 90s task lies past 60s and is left, and
    // the clock stops at 2s, the time of the last task run, not at the limit.
    scheduler.runUntilIdle(60s);
    QCOMPARE(ran, 1);
    QCOMPARE(scheduler.now() - start, Duration(2s));
}

void tst_VirtualScheduler::timeSpentInACallbackDelaysWhatFellDue()
{
    using namespace std::chrono_literals;
    VirtualScheduler scheduler;
    const MonotonicTime start = scheduler.now();
    QList<Duration> ranAt;
    scheduler.after(10ms, [&] { ranAt.append(scheduler.now() - start); });
    scheduler.post([&] {
        // A slow piece of work: the clock moves on, nothing runs meanwhile.
        scheduler.spend(50ms);
        QVERIFY(ranAt.isEmpty());
        scheduler.post([&] { ranAt.append(scheduler.now() - start); });
    });

    // Within this one runPending, two tasks run at 50ms: the 10ms task, which fell due during
    // spend, and the task posted after it.
    scheduler.runPending();

    // Late, in order, and the clock never goes back.
    QCOMPARE(ranAt, (QList<Duration>{50ms, 50ms}));
    QCOMPARE(scheduler.now() - start, Duration(50ms));
}

QTEST_GUILESS_MAIN(tst_VirtualScheduler)
#include "tst_VirtualScheduler.moc"
