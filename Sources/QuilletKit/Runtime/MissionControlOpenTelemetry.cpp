/*
 * Times one Mission Control opening. beginSession() stamps the start and writes a zero-time
 * "signal-detected" line. Each mark() writes the time since that start and since the previous
 * mark, and reset() closes the session. Outside a session mark() writes nothing.
 * markVisibleOverlay() lets through at most one call between beginSession() and reset().
 */
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"

#include <chrono>

namespace QuilletKit {

namespace {

// Whole milliseconds, truncated toward zero: 1.9 ms reads as 1 ms.
qint64 wholeMilliseconds(Concurrency::Duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

} // namespace

QString MissionControlOpenTelemetry::Stage::label() const
{
    switch (m_kind) {
    case Kind::refreshStart:
        return QStringLiteral("refresh-start");
    case Kind::stripSnapshotUnavailable:
        return QStringLiteral("strip-snapshot-unavailable");
    case Kind::stripVisibilityVisible:
        return QStringLiteral("strip-visibility-visible");
    case Kind::stripSnapshotReady:
        return QStringLiteral("strip-snapshot-ready");
    case Kind::storeObservedStrip:
        return QStringLiteral("store-observed-strip");
    case Kind::overlayProjected:
        return QStringLiteral("overlay-projected");
    case Kind::overlayStateReady:
        return QStringLiteral("overlay-state-ready");
    case Kind::overlaySyncRequested:
        return QStringLiteral("overlay-sync-requested");
    case Kind::overlayVisible:
        return QStringLiteral("overlay-visible panels=") + QString::number(m_panelCount);
    }
    Q_UNREACHABLE();
    return {};
}

MissionControlOpenTelemetry::MissionControlOpenTelemetry(const Concurrency::Scheduler &clock, Log log)
    : m_clock(clock)
    , m_log(std::move(log))
{}

void MissionControlOpenTelemetry::beginSession()
{
    const Concurrency::MonotonicTime now = m_clock.now();
    m_sessionStart = now;
    m_lastStageInstant = now;
    m_hasLoggedVisibleOverlay = false;
    write(QStringLiteral("signal-detected"), Concurrency::Duration::zero(), Concurrency::Duration::zero());
}

void MissionControlOpenTelemetry::reset()
{
    m_sessionStart.reset();
    m_lastStageInstant.reset();
    m_hasLoggedVisibleOverlay = false;
}

void MissionControlOpenTelemetry::mark(const Stage &stage)
{
    // Both stamps are set and cleared together, so either one missing means no session is open.
    if (!m_sessionStart || !m_lastStageInstant) {
        return;
    }
    const Concurrency::MonotonicTime now = m_clock.now();
    // Both intervals are truncated separately. Marks at 12.7 ms and 30.2 ms after the start write
    // total=12 delta=12, then total=30 delta=17, since 30.2 − 12.7 = 17.5.
    write(stage.label(), now - *m_sessionStart, now - *m_lastStageInstant);
    m_lastStageInstant = now;
}

void MissionControlOpenTelemetry::markVisibleOverlay(int panelCount)
{
    if (m_hasLoggedVisibleOverlay) {
        return;
    }
    // The flag is set before the mark, so a call made while no session is open still uses up the
    // one report.
    m_hasLoggedVisibleOverlay = true;
    mark(Stage::overlayVisible(panelCount));
}

void MissionControlOpenTelemetry::write(const QString &label, Concurrency::Duration total,
                                        Concurrency::Duration delta) const
{
    // An empty sink makes every line a no-op, while the timing state still advances.
    if (!m_log) {
        return;
    }
    m_log(QStringLiteral("[mc-open-latency] stage=") + label + QStringLiteral(" total=") +
          QString::number(wholeMilliseconds(total)) + QStringLiteral("ms delta=") +
          QString::number(wholeMilliseconds(delta)) + QStringLiteral("ms"));
}

} // namespace QuilletKit
