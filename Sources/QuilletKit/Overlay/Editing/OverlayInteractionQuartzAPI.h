#pragma once

#include "QuilletKit/Overlay/Editing/QuartzEventTap.h"

#include <QList>

#include <memory>

namespace QuilletKit {

// Creates and enables the interaction session's key tap. Main thread.
class OverlayInteractionQuartzAPI
{
public:
    virtual ~OverlayInteractionQuartzAPI() = default;

    // Inserted at the head of the stream at `location`; none when the tap cannot be created (for one, without
    // accessibility access).
    virtual std::unique_ptr<QuartzEventTap> createEventTap(QuartzEventTapLocation location,
                                                           QuartzEventTapOptions options, quint64 eventsOfInterest,
                                                           QuartzEventTapCallback callback) = 0;
    virtual void enable(QuartzEventTap &tap, bool enabled) = 0;
};

// In memory: taps that never deliver by themselves; a test delivers events to the live ones. Creation fails while
// `creationFails`.
class StubbedOverlayInteractionQuartzAPI final : public OverlayInteractionQuartzAPI
{
public:
    std::unique_ptr<QuartzEventTap> createEventTap(QuartzEventTapLocation location, QuartzEventTapOptions options,
                                                   quint64 eventsOfInterest, QuartzEventTapCallback callback) override;
    void enable(QuartzEventTap &tap, bool enabled) override;

    // Runs the callbacks of the live, enabled taps in creation order; answers what the last one let through.
    std::optional<QuartzEvent> simulate_event(const QuartzEvent &event);

    struct TapRecord
    {
        QuartzEventTapLocation location = QuartzEventTapLocation::session;
        QuartzEventTapOptions options = QuartzEventTapOptions::active;
        quint64 eventsOfInterest = 0;
        bool enabled = false;
    };
    // Every tap created so far; `liveTapCount` counts those not yet destroyed.
    QList<TapRecord> created;
    int liveTapCount() const;
    bool creationFails = false;

private:
    class Tap;
    struct Entry
    {
        Tap *tap = nullptr;
        qsizetype record = 0;
        QuartzEventTapCallback callback;
    };
    void forget(Tap *tap);

    QList<Entry> m_live;
};

} // namespace QuilletKit
