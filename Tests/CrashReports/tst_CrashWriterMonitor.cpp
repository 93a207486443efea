/*
 * Tests CrashWriterMonitor with a ScriptedKernel and with the real SystemCrashWriterKernel driven
 * by a VirtualScheduler. The monitor takes ownership of its kernel, so each test keeps a reference
 * to the kernel before moving it in, to script exits or query processes. whenExits hands the
 * kernel a callback, and the kernel (or `script.exit`) later fires it. The tests check four
 * things: the first handler for a pid runs once, a destroyed monitor ignores late callbacks, a
 * zombie counts as ended under both watch modes, and a pid already gone is reported on the next
 * scheduler turn.
 */
#include "QuilletKit/CrashReports/CrashWriterMonitor.h"
#include "QuilletKit/CrashReports/SystemCrashWriterKernel.h"
#include "ScriptedWriterKernel.h"
#include "Support/VirtualScheduler.h"

#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace QuilletKit;

namespace {

// A child that waits until it is killed; it stays a zombie until reaped.
pid_t startIdleChild()
{
    // The child loops on pause() and never returns, so it lives until a signal ends it. The parent
    // gets its pid, or -1 if fork fails, which the callers check with `child > 0`.
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) {
            ::pause();
        }
    }
    return child;
}

// A blocking waitpid removes the zombie entry. The exit status is collected only to satisfy the
// call and is then discarded.
void reap(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
}

} // namespace

class tst_CrashWriterMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstHandlerRunsOnceAndTheWriterCountsAsEndedMeanwhile();
    void aMonitorThatIsGoneRunsNoHandler();
    void realChildEndsAsAZombie_data();
    void realChildEndsAsAZombie();
    void writerGoneBeforeTheWatchIsReportedOnTheNextTurn();
};

void tst_CrashWriterMonitor::firstHandlerRunsOnceAndTheWriterCountsAsEndedMeanwhile()
{
    auto kernel = std::make_unique<ScriptedKernel>();
    // The reference stays valid after the move because the monitor now owns the kernel and
    // outlives every use of `script` here.
    ScriptedKernel &script = *kernel;
    script.running = {10, 11};
    CrashWriterMonitor monitor(std::move(kernel));

    int firstRuns = 0;
    int secondRuns = 0;
    bool tenRunningInside = true;
    bool elevenRunningInside = false;
    monitor.whenExits(10, [&] {
        ++firstRuns;
        script.running.insert(10); // the system may still list it: the monitor knows better
        tenRunningInside = monitor.isRunning(10);
        elevenRunningInside = monitor.isRunning(11);
    });
    // A second handler for an already watched pid adds no kernel-side callback, so only the first
    // one can ever run.
    monitor.whenExits(10, [&] { ++secondRuns; });
    QCOMPARE(script.handlers[10].size(), std::size_t(1));
    QVERIFY(monitor.isWatching(10));

    script.exit(10);
    QCOMPARE(firstRuns, 1);
    QCOMPARE(secondRuns, 0);
    QVERIFY(!tenRunningInside);
    QVERIFY(elevenRunningInside);
    QVERIFY(!monitor.isWatching(10));

    // Once the handler is done the kernel answers again, and a second exit report runs nothing.
    QVERIFY(monitor.isRunning(10));
    // The exit is reported again after the handler has finished, and `firstRuns` staying at 1
    // shows the monitor ignores it.
    script.exit(10);
    QCOMPARE(firstRuns, 1);
}

void tst_CrashWriterMonitor::aMonitorThatIsGoneRunsNoHandler()
{
    auto kernel = std::make_unique<ScriptedKernel>();
    ScriptedKernel &script = *kernel;
    script.running = {20};
    std::function<void()> late;
    {
        CrashWriterMonitor monitor(std::move(kernel));
        monitor.whenExits(20, [] { QFAIL("a monitor that is gone runs no handler"); });
        // This copies the callback the monitor gave the kernel, so it can still be called after
        // the monitor's scope ends.
        late = script.handlers[20].front();
        QVERIFY(monitor.isRunning(20));
    }
    // The monitor is destroyed by now; the test passes only if this call does not reach the QFAIL
    // handler.
    late();
}

void tst_CrashWriterMonitor::realChildEndsAsAZombie_data()
{
    QTest::addColumn<SystemCrashWriterKernel::ExitWatch>("exitWatch");
    QTest::newRow("process descriptor") << SystemCrashWriterKernel::ExitWatch::processDescriptor;
    QTest::newRow("polling once a second") << SystemCrashWriterKernel::ExitWatch::polling;
}

void tst_CrashWriterMonitor::realChildEndsAsAZombie()
{
    QFETCH(SystemCrashWriterKernel::ExitWatch, exitWatch);
    // Virtual time lets the polling row be checked exactly: nothing fires until the scheduler is
    // advanced.
    TestSupport::VirtualScheduler scheduler;
    auto kernel = std::make_unique<SystemCrashWriterKernel>(scheduler, exitWatch);
    SystemCrashWriterKernel &system = *kernel;
    CrashWriterMonitor monitor(std::move(kernel));

    const pid_t child = startIdleChild();
    QVERIFY(child > 0);
    QVERIFY(monitor.isRunning(child));
    bool ended = false;
    monitor.whenExits(child, [&] { ended = true; });

    ::kill(child, SIGKILL);
    // Not reaped: the child is a zombie, which counts as ended.
    QTRY_VERIFY_WITH_TIMEOUT(SystemCrashWriterKernel::isZombie(child), 10000);
    QVERIFY(!system.processExists(child));
    // Polling sees the zombie only on its next one-second tick. The descriptor row is woken by a
    // real event, so it has to wait with QTRY.
    if (exitWatch == SystemCrashWriterKernel::ExitWatch::polling) {
        QVERIFY(!ended);
        scheduler.advanceBy(std::chrono::seconds(1));
        QVERIFY(ended);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(ended, 10000);
    }
    QVERIFY(!monitor.isWatching(child));
    // Even after the child is reaped and its pid is released, processExists still reports false.
    reap(child);
    QVERIFY(!system.processExists(child));
}

void tst_CrashWriterMonitor::writerGoneBeforeTheWatchIsReportedOnTheNextTurn()
{
    TestSupport::VirtualScheduler scheduler;
    CrashWriterMonitor monitor(std::make_unique<SystemCrashWriterKernel>(scheduler));
    const pid_t child = startIdleChild();
    ::kill(child, SIGKILL);
    // The child is already dead and reaped before the watch begins.
    reap(child);

    bool ended = false;
    monitor.whenExits(child, [&] { ended = true; });
    // whenExits does not run the handler within the call; the report only arrives on the next
    // scheduler turn via runPending.
    QVERIFY(!ended);
    scheduler.runPending();
    QVERIFY(ended);
}

QTEST_GUILESS_MAIN(tst_CrashWriterMonitor)
#include "tst_CrashWriterMonitor.moc"
