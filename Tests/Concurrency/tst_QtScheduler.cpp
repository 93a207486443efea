/*
 * Drives QtScheduler on real timers, with QTRY_COMPARE spinning the event loop until the expected
 * firing order appears.
 */
#include "Concurrency/QtScheduler.h"

#include <QtTest>

using namespace Concurrency;

// The product scheduler over real timers: only ordering and cancellation, never a timed assertion.
class tst_QtScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsLaterInDelayOrderAndHonoursCancel();
};

void tst_QtScheduler::runsLaterInDelayOrderAndHonoursCancel()
{
    QtScheduler scheduler;
    QStringList fired;
    const MonotonicTime start = scheduler.now();

    scheduler.after(5ms, [&] { fired << QStringLiteral("later"); });
    scheduler.post([&] { fired << QStringLiteral("posted"); });
    TaskHandle cancelled = scheduler.after(1ms, [&] { fired << QStringLiteral("cancelled"); });
    // The task is cancelled before the event loop ever turns, so its 1ms timer must never fire.
    cancelled.cancel();
    QVERIFY(fired.isEmpty());

    QTRY_COMPARE(fired, (QStringList{QStringLiteral("posted"), QStringLiteral("later")}));
    // This is a lower bound only: the 5ms task has run, so at least that much time has passed.
    QVERIFY(scheduler.now() - start >= Duration(5ms));
}

QTEST_GUILESS_MAIN(tst_QtScheduler)
#include "tst_QtScheduler.moc"
