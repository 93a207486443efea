/*
 * Gives the kit's pointer interception its event taps and lets it re-post and copy events, all
 * through the simulated desktop's event services. Every tap is placed at the annotated-session
 * location with default options.
 */
#include "QuilletKit/System/SystemOverlayPointerQuartzAPI.h"

#include "QuilletKit/System/SystemQuartzEvents.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace QuilletKit {

SystemOverlayPointerQuartzAPI::SystemOverlayPointerQuartzAPI(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

std::unique_ptr<QuartzEventTap> SystemOverlayPointerQuartzAPI::createEventTap(quint64 eventsOfInterest,
                                                                              QuartzEventTapCallback callback)
{
    return SystemQuartzEvents::createTap(m_desktop, PlatformHost::TapLocation::AnnotatedSession,
                                         PlatformHost::TapOptions::Default, eventsOfInterest, std::move(callback));
}

// Only switches a tap on; the tap stops for good when its owner destroys it.
void SystemOverlayPointerQuartzAPI::enable(QuartzEventTap &tap)
{
    SystemQuartzEvents::enable(m_desktop, tap, true);
}

// Reads a fresh event before posting only to learn the pointer's location, then moves the cursor
// back there afterwards. When that read fails, the cursor is not moved back.
void SystemOverlayPointerQuartzAPI::postPreservingPointer(const QuartzEvent &event,
                                                          std::optional<QuartzEventTapProxy> proxy)
{
    PlatformHost::EventServices &events = m_desktop.events();
    const std::optional<PlatformHost::Event> pointer = events.createEvent();
    const PlatformHost::Event posted = SystemQuartzEvents::toPlatform(event);
    // With a proxy, the event goes on from that tap; without one, it enters at the
    // annotated-session location.
    if (proxy) {
        events.postToTap(PlatformHost::TapProxy{proxy->handle}, posted);
    } else {
        events.post(PlatformHost::TapLocation::AnnotatedSession, posted);
    }
    if (pointer) {
        events.warpCursorPosition(pointer->location);
    }
}

// Returns none when the copy fails. Only the fields the conversions carry survive the round trip.
std::optional<QuartzEvent> SystemOverlayPointerQuartzAPI::copyEvent(const QuartzEvent &event)
{
    const std::optional<PlatformHost::Event> copy =
        m_desktop.events().createCopy(SystemQuartzEvents::toPlatform(event));
    if (!copy) {
        return std::nullopt;
    }
    return SystemQuartzEvents::fromPlatform(*copy);
}

} // namespace QuilletKit
