#include "QuilletKit/Overlay/Editing/OverlayPointerQuartzAPI.h"

namespace QuilletKit {

namespace {

class InertTap final : public QuartzEventTap
{
public:
    explicit InertTap(int &liveTaps)
        : m_liveTaps(liveTaps)
    {
        ++m_liveTaps;
    }
    ~InertTap() override { --m_liveTaps; }

private:
    int &m_liveTaps;
};

} // namespace

std::unique_ptr<QuartzEventTap> StubbedOverlayPointerQuartzAPI::createEventTap(quint64 mask, QuartzEventTapCallback)
{
    if (creationFails) {
        return nullptr;
    }
    ++createdTaps;
    eventsOfInterest = mask;
    return std::make_unique<InertTap>(liveTaps);
}

void StubbedOverlayPointerQuartzAPI::enable(QuartzEventTap &)
{
    ++enables;
}

void StubbedOverlayPointerQuartzAPI::postPreservingPointer(const QuartzEvent &event,
                                                           std::optional<QuartzEventTapProxy> proxy)
{
    posted.append({event, proxy});
}

std::optional<QuartzEvent> StubbedOverlayPointerQuartzAPI::copyEvent(const QuartzEvent &event)
{
    return copyFails ? std::nullopt : std::optional<QuartzEvent>(event);
}

} // namespace QuilletKit
