#include "QuilletKit/Overlay/Editing/OverlayInteractionQuartzAPI.h"

namespace QuilletKit {

class StubbedOverlayInteractionQuartzAPI::Tap final : public QuartzEventTap
{
public:
    explicit Tap(StubbedOverlayInteractionQuartzAPI &api)
        : m_api(api)
    {}
    // Destroying a tap removes its live entry, so its callback gets no more events; its record in
    // `created` stays. The stub must outlive every tap it hands out.
    ~Tap() override { m_api.forget(this); }

private:
    StubbedOverlayInteractionQuartzAPI &m_api;
};

std::unique_ptr<QuartzEventTap> StubbedOverlayInteractionQuartzAPI::createEventTap(QuartzEventTapLocation location,
                                                                                   QuartzEventTapOptions options,
                                                                                   quint64 eventsOfInterest,
                                                                                   QuartzEventTapCallback callback)
{
    if (creationFails) {
        return nullptr;
    }
    auto tap = std::make_unique<Tap>(*this);
    // A failed creation appends nothing. Otherwise the record's index is `created.size() - 1`, and
    // the live entry keeps it.
    created.append({location, options, eventsOfInterest, false});
    m_live.append({tap.get(), created.size() - 1, std::move(callback)});
    return tap;
}

void StubbedOverlayInteractionQuartzAPI::enable(QuartzEventTap &tap, bool enabled)
{
    // Only live taps are searched, so enabling a destroyed tap changes no record.
    for (const Entry &entry : std::as_const(m_live)) {
        if (entry.tap == &tap) {
            created[entry.record].enabled = enabled;
        }
    }
}

int StubbedOverlayInteractionQuartzAPI::liveTapCount() const
{
    return int(m_live.size());
}

void StubbedOverlayInteractionQuartzAPI::forget(Tap *tap)
{
    m_live.removeIf([tap](const Entry &entry) { return entry.tap == tap; });
}

std::optional<QuartzEvent> StubbedOverlayInteractionQuartzAPI::simulate_event(const QuartzEvent &event)
{
    std::optional<QuartzEvent> current = event;
    // The loop walks a copy because a callback can destroy a tap, and `forget` then edits
    // `m_live`.
    const QList<Entry> live = m_live;
    for (const Entry &entry : live) {
        // Once an active tap answers with no event, every later tap is skipped and the result
        // stays empty.
        if (!current || !created.at(entry.record).enabled) {
            continue;
        }
        if (!(created.at(entry.record).eventsOfInterest & quartzEventMaskBit(current->type))) {
            continue;
        }
        std::optional<QuartzEvent> answer = entry.callback(QuartzEventTapProxy{}, current->type, *current);
        // Only an active tap's answer replaces or drops the event; other taps' answers are
        // discarded.
        if (created.at(entry.record).options == QuartzEventTapOptions::active) {
            current = std::move(answer);
        }
    }
    return current;
}

} // namespace QuilletKit
