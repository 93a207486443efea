/*
 * Declares the pointer-interception adapter over a simulated desktop, which it holds by reference
 * and which must outlive it. Its enable takes no flag and can only turn a tap on.
 */
#pragma once

#include "QuilletKit/Overlay/Editing/OverlayPointerQuartzAPI.h"

namespace PlatformHost {
class SimulatedDesktop;
} // namespace PlatformHost

namespace QuilletKit {

// Over the desktop's event services.
class SystemOverlayPointerQuartzAPI final : public OverlayPointerQuartzAPI
{
public:
    explicit SystemOverlayPointerQuartzAPI(PlatformHost::SimulatedDesktop &desktop);

    std::unique_ptr<QuartzEventTap> createEventTap(quint64 eventsOfInterest, QuartzEventTapCallback callback) override;
    void enable(QuartzEventTap &tap) override;
    void postPreservingPointer(const QuartzEvent &event, std::optional<QuartzEventTapProxy> proxy) override;
    std::optional<QuartzEvent> copyEvent(const QuartzEvent &event) override;

private:
    PlatformHost::SimulatedDesktop &m_desktop;
};

} // namespace QuilletKit
