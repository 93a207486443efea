/*
 * Adapts the kit's overlay-interaction event-tap interface to a simulated desktop that it holds by
 * reference, so the desktop must outlive it. Taps are made with a location and options chosen by
 * the caller, and each can be switched on or off.
 */
#pragma once

#include "QuilletKit/Overlay/Editing/OverlayInteractionQuartzAPI.h"

namespace PlatformHost {
class SimulatedDesktop;
} // namespace PlatformHost

namespace QuilletKit {

// Over the desktop's event services.
class SystemOverlayInteractionQuartzAPI final : public OverlayInteractionQuartzAPI
{
public:
    explicit SystemOverlayInteractionQuartzAPI(PlatformHost::SimulatedDesktop &desktop);

    std::unique_ptr<QuartzEventTap> createEventTap(QuartzEventTapLocation location, QuartzEventTapOptions options,
                                                   quint64 eventsOfInterest, QuartzEventTapCallback callback) override;
    void enable(QuartzEventTap &tap, bool enabled) override;

private:
    PlatformHost::SimulatedDesktop &m_desktop;
};

} // namespace QuilletKit
