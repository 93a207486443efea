/*
 * Checks both background executors. The thread-pool executor runs work on another thread and hands
 * the result back on the thread that called run. The virtual executor delivers after a fixed
 * latency on a VirtualScheduler's clock. In each test a receiver's lifetime gates delivery: once a
 * QObject is destroyed or a weak_ptr has expired, the result is dropped. Delivery is never inline,
 * so each test first asserts that nothing arrived before the event loop or the scheduler moves on.
 */
#include "Concurrency/BackgroundExecutor.h"
#include "Support/VirtualBackgroundExecutor.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace Concurrency;
using namespace TestSupport;

class tst_BackgroundExecutor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threadPoolRunsOffMainAndDeliversOnMain();
    void threadPoolDropsValueForDeadReceiver();
    void virtualDeliversAfterLatencyNeverInline();
    void virtualDropsValueForExpiredReceiver();
};

void tst_BackgroundExecutor::threadPoolRunsOffMainAndDeliversOnMain()
{
    ThreadPoolBackgroundExecutor executor;
    QObject receiver;
    QThread *workThread = nullptr;
    QThread *deliveryThread = nullptr;
    int value = 0;
    bool delivered = false;

    executor.run(
        &receiver,
        [&] {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](int result) {
            deliveryThread = QThread::currentThread();
            value = result;
            delivered = true;
        });

    // This is checked straight after run returns. Delivery waits for the event loop, so the flag
    // is still false here.
    QVERIFY(!delivered);
    // QTRY_VERIFY spins the event loop until the delivery arrives or the default timeout passes.
    QTRY_VERIFY(delivered);
    QCOMPARE(value, 42);
    // The work ran on a pool thread, but the delivery came back on the test thread that called
    // run.
    QVERIFY(workThread != QThread::currentThread());
    QCOMPARE(deliveryThread, QThread::currentThread());
}

void tst_BackgroundExecutor::threadPoolDropsValueForDeadReceiver()
{
    ThreadPoolBackgroundExecutor executor;
    auto receiver = std::make_unique<QObject>();
    bool delivered = false;
    bool workDone = false;
    bool marker = false;

    executor.run(
        receiver.get(),
        [&] {
            workDone = true;
            return 1;
        },
        [&](int) { delivered = true; });
    // The receiver is destroyed right after the job is queued and before the event loop turns, so
    // the delivery finds it gone.
    receiver.reset();
    // A second job on a live receiver: once it has arrived, the first one's delivery has been processed too.
    QObject other;
    executor.run(
        &other, [] { return 0; }, [&](int) { marker = true; });

    QTRY_VERIFY(marker);
    // The work itself still ran; only its result was dropped.
    QVERIFY(workDone);
    QVERIFY(!delivered);
}

void tst_BackgroundExecutor::virtualDeliversAfterLatencyNeverInline()
{
    VirtualScheduler scheduler;
    // 30ms is the latency between run and delivery on the virtual clock.
    VirtualBackgroundExecutor executor(scheduler, 30ms);
    QObject receiver;
    std::optional<QString> received;

    executor.run(
        &receiver, [] { return QStringLiteral("snapshot"); }, [&](QString value) { received = value; });
    QVERIFY(!received);

    // 29ms is one short of the latency, so nothing has arrived yet; the next 1ms makes the
    // delivery due.
    scheduler.advanceBy(29ms);
    QVERIFY(!received);
    scheduler.advanceBy(1ms);
    QCOMPARE(received, QStringLiteral("snapshot"));
}

void tst_BackgroundExecutor::virtualDropsValueForExpiredReceiver()
{
    VirtualScheduler scheduler;
    VirtualBackgroundExecutor executor(scheduler, 10ms);
    auto receiver = std::make_shared<int>(0);
    bool delivered = false;

    // A weak_ptr serves as the receiver here, and the work yields no value to pass on.
    executor.run(
        std::weak_ptr<int>(receiver), [] {}, [&] { delivered = true; });
    scheduler.advanceBy(5ms);
    // The receiver expires halfway through the 10ms latency, so the delivery due at 10ms finds it
    // gone.
    receiver.reset();
    scheduler.advanceBy(10ms);

    QVERIFY(!delivered);
}

QTEST_GUILESS_MAIN(tst_BackgroundExecutor)
#include "tst_BackgroundExecutor.moc"
