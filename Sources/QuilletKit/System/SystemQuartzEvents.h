#pragma once

#include "QuilletKit/Overlay/Editing/QuartzEventTap.h"

#include "PlatformHost/Event.h"
#include "PlatformHost/EventServices.h"

#include <memory>

namespace PlatformHost {
class SimulatedDesktop;
}

// The event system's events and taps as the kit sees them, over the desktop's event services.
namespace QuilletKit::SystemQuartzEvents {

QuartzEvent fromPlatform(const PlatformHost::Event &event);
PlatformHost::Event toPlatform(const QuartzEvent &event);

// A tap at the head of `location`; none when the services refuse it.
std::unique_ptr<QuartzEventTap> createTap(PlatformHost::SimulatedDesktop &desktop, PlatformHost::TapLocation location,
                                          PlatformHost::TapOptions options, quint64 eventsOfInterest,
                                          QuartzEventTapCallback callback);
void enable(PlatformHost::SimulatedDesktop &desktop, QuartzEventTap &tap, bool enabled);

} // namespace QuilletKit::SystemQuartzEvents
