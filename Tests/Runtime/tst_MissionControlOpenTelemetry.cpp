/*
 * Checks MissionControlOpenTelemetry with a virtual scheduler as its clock and a sink that appends
 * each written line to m_lines. beginSession writes a signal-detected line at zero; each later
 * mark writes the time since the session began and since the previous line, both cut down to whole
 * milliseconds. Marks, including markVisibleOverlay, write nothing without an open session, reset
 * closes the session, and markVisibleOverlay writes at most once per session.
 */
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"
#include "Support/VirtualScheduler.h"

#include <QtTest>

#include <memory>

using namespace QuilletKit;
using namespace std::chrono_literals;
using Stage = MissionControlOpenTelemetry::Stage;

class tst_MissionControlOpenTelemetry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void stagesReportTotalAndDeltaInWholeMilliseconds();
    void stageLabels_data();
    void stageLabels();
    void marksOutsideASessionWriteNothing();
    void beginningAgainRestartsTheStopwatch();
    void visibleOverlayIsReportedOncePerSession();
    void visibleOverlayReportedBeforeASessionIsClearedByTheNextOne();

private:
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<MissionControlOpenTelemetry> m_telemetry;
    QStringList m_lines;
};

// Each test gets a fresh clock, telemetry and empty line list, so no session carries over between
// tests.
void tst_MissionControlOpenTelemetry::init()
{
    m_lines.clear();
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_telemetry = std::make_unique<MissionControlOpenTelemetry>(*m_scheduler,
                                                                [this](const QString &line) { m_lines.append(line); });
}

void tst_MissionControlOpenTelemetry::cleanup()
{
    // The telemetry was given the scheduler by reference, so it is destroyed first.
    m_telemetry.reset();
    m_scheduler.reset();
}

void tst_MissionControlOpenTelemetry::stagesReportTotalAndDeltaInWholeMilliseconds()
{
    m_scheduler->advanceBy(5s); // the session does not start at the clock's origin
    m_telemetry->beginSession();
    m_scheduler->advanceBy(1900us);
    m_telemetry->mark(Stage::Kind::refreshStart);
    m_scheduler->advanceBy(12ms + 999us);
    m_telemetry->mark(Stage::Kind::stripVisibilityVisible);
    m_telemetry->mark(Stage::Kind::stripSnapshotReady);
    m_scheduler->advanceBy(40ms);
    m_telemetry->markVisibleOverlay(4);
    m_telemetry->mark(Stage::Kind::overlaySyncRequested);

    const QStringList expected = {
        QStringLiteral("[mc-open-latency] stage=signal-detected total=0ms delta=0ms"),
        QStringLiteral("[mc-open-latency] stage=refresh-start total=1ms delta=1ms"),
        QStringLiteral("[mc-open-latency] stage=strip-visibility-visible total=14ms delta=12ms"),
        QStringLiteral("[mc-open-latency] stage=strip-snapshot-ready total=14ms delta=0ms"),
        QStringLiteral("[mc-open-latency] stage=overlay-visible panels=4 total=54ms delta=40ms"),
        QStringLiteral("[mc-open-latency] stage=overlay-sync-requested total=54ms delta=0ms"),
    };
    QCOMPARE(m_lines, expected);
}

void tst_MissionControlOpenTelemetry::stageLabels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");

    // The label doubles as the row name.
    const auto row = [](Stage::Kind kind, const char *label) {
        QTest::newRow(label) << int(kind) << QString::fromLatin1(label);
    };
    row(Stage::Kind::refreshStart, "refresh-start");
    row(Stage::Kind::stripSnapshotUnavailable, "strip-snapshot-unavailable");
    row(Stage::Kind::stripVisibilityVisible, "strip-visibility-visible");
    row(Stage::Kind::stripSnapshotReady, "strip-snapshot-ready");
    row(Stage::Kind::storeObservedStrip, "store-observed-strip");
    row(Stage::Kind::overlayProjected, "overlay-projected");
    row(Stage::Kind::overlayStateReady, "overlay-state-ready");
    row(Stage::Kind::overlaySyncRequested, "overlay-sync-requested");
}

void tst_MissionControlOpenTelemetry::stageLabels()
{
    QFETCH(int, kind);
    QFETCH(QString, label);

    m_telemetry->beginSession();
    // The kind travels through the int column and is turned back into a Stage here.
    m_telemetry->mark(Stage(Stage::Kind(kind)));

    // Two lines: signal-detected from beginSession, then the mark, both at 0ms since the clock did
    // not move.
    QCOMPARE(m_lines.size(), 2);
    QCOMPARE(m_lines.last(), QStringLiteral("[mc-open-latency] stage=%1 total=0ms delta=0ms").arg(label));
}

void tst_MissionControlOpenTelemetry::marksOutsideASessionWriteNothing()
{
    m_telemetry->mark(Stage::Kind::refreshStart);
    QVERIFY(m_lines.isEmpty());

    m_telemetry->beginSession();
    m_telemetry->reset();
    QCOMPARE(m_lines.size(), 1); // reset itself writes nothing
    m_scheduler->advanceBy(3ms);
    m_telemetry->mark(Stage::Kind::overlayProjected);
    QCOMPARE(m_lines.size(), 1);
    // The mark after reset was dropped because reset closed the session.
    QVERIFY(!m_telemetry->isSessionOpen());
}

void tst_MissionControlOpenTelemetry::beginningAgainRestartsTheStopwatch()
{
    m_telemetry->beginSession();
    m_scheduler->advanceBy(30ms);
    m_telemetry->markVisibleOverlay(2);
    m_scheduler->advanceBy(1s);
    // Beginning again restarts the stopwatch and clears the overlay flag, so mid(2) skips the
    // first session's two lines, refresh-start measures 7ms from this start rather than from the
    // overlay line at 30ms, and panels=3 is reported again.
    m_telemetry->beginSession();
    m_scheduler->advanceBy(7ms);
    m_telemetry->mark(Stage::Kind::refreshStart);
    m_telemetry->markVisibleOverlay(3);

    QCOMPARE(m_lines.mid(2), (QStringList{
                                 QStringLiteral("[mc-open-latency] stage=signal-detected total=0ms delta=0ms"),
                                 QStringLiteral("[mc-open-latency] stage=refresh-start total=7ms delta=7ms"),
                                 QStringLiteral("[mc-open-latency] stage=overlay-visible panels=3 total=7ms delta=0ms"),
                             }));
}

void tst_MissionControlOpenTelemetry::visibleOverlayIsReportedOncePerSession()
{
    m_telemetry->beginSession();
    m_telemetry->markVisibleOverlay(3);
    m_telemetry->markVisibleOverlay(5);

    QCOMPARE(m_lines.size(), 2);
    // The trailing space makes this match the count 3 exactly; the second call, with 5, wrote
    // nothing.
    QVERIFY(m_lines.last().contains(QStringLiteral("stage=overlay-visible panels=3 ")));

    // Closing Mission Control clears the flag, but with no session a report writes nothing.
    m_telemetry->reset();
    m_telemetry->markVisibleOverlay(6);
    QCOMPARE(m_lines.size(), 2);
}

void tst_MissionControlOpenTelemetry::visibleOverlayReportedBeforeASessionIsClearedByTheNextOne()
{
    m_telemetry->markVisibleOverlay(1);
    // Nothing is written outside a session, and this early report does not stop the next session's
    // own report, with panels=2.
    QVERIFY(m_lines.isEmpty());

    m_telemetry->beginSession();
    m_telemetry->markVisibleOverlay(2);
    QCOMPARE(m_lines.size(), 2);
    QVERIFY(m_lines.last().contains(QStringLiteral("panels=2")));
}

QTEST_GUILESS_MAIN(tst_MissionControlOpenTelemetry)
#include "tst_MissionControlOpenTelemetry.moc"
