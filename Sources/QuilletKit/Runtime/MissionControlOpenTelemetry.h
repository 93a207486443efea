#pragma once

#include "Concurrency/Scheduler.h"

#include <QString>

#include <functional>
#include <optional>

namespace QuilletKit {

// Stopwatch for one opening of Mission Control: from the moment the runtime learns that it opened to the
// moment the labels are on screen. Every marked stage hands one "[mc-open-latency]" line to the log sink with
// the time since the session began and since the previous mark, in whole milliseconds of the scheduler's
// monotonic clock. It keeps no history and writes nowhere itself. Main thread only.
class MissionControlOpenTelemetry
{
public:
    class Stage
    {
    public:
        enum class Kind {
            refreshStart,
            stripSnapshotUnavailable,
            stripVisibilityVisible,
            stripSnapshotReady,
            storeObservedStrip,
            overlayProjected,
            overlayStateReady,
            overlaySyncRequested,
            overlayVisible,
        };

        // Lets callers write mark(Stage::Kind::refreshStart) for the stages without payload.
        constexpr Stage(Kind kind)
            : m_kind(kind)
        {}
        static constexpr Stage overlayVisible(int panelCount) { return Stage(Kind::overlayVisible, panelCount); }

        Kind kind() const { return m_kind; }
        int panelCount() const { return m_panelCount; }
        QString label() const;

        friend bool operator==(const Stage &, const Stage &) = default;

    private:
        constexpr Stage(Kind kind, int panelCount)
            : m_kind(kind)
            , m_panelCount(panelCount)
        {}

        Kind m_kind;
        int m_panelCount = 0;
    };

    using Log = std::function<void(const QString &line)>;

    MissionControlOpenTelemetry(const Concurrency::Scheduler &clock, Log log);

    void beginSession();
    void reset();
    void mark(const Stage &stage);
    // Reported at most once between two beginSession()/reset() calls, even when no session is open.
    void markVisibleOverlay(int panelCount);

    bool isSessionOpen() const { return m_sessionStart.has_value(); }

private:
    void write(const QString &label, Concurrency::Duration total, Concurrency::Duration delta) const;

    const Concurrency::Scheduler &m_clock;
    Log m_log;
    std::optional<Concurrency::MonotonicTime> m_sessionStart;
    std::optional<Concurrency::MonotonicTime> m_lastStageInstant;
    bool m_hasLoggedVisibleOverlay = false;
};

} // namespace QuilletKit
