#include "QuilletKit/System/SystemOverlayInteractionQuartzAPI.h"

#include "QuilletKit/System/SystemQuartzEvents.h"

namespace QuilletKit {

namespace {

PlatformHost::TapLocation platformLocation(QuartzEventTapLocation location)
{
    switch (location) {
    case QuartzEventTapLocation::hid:
        return PlatformHost::TapLocation::HID;
    case QuartzEventTapLocation::session:
        return PlatformHost::TapLocation::Session;
    case QuartzEventTapLocation::annotatedSession:
        break;
    }
    return PlatformHost::TapLocation::AnnotatedSession;
}

} // namespace

SystemOverlayInteractionQuartzAPI::SystemOverlayInteractionQuartzAPI(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

std::unique_ptr<QuartzEventTap> SystemOverlayInteractionQuartzAPI::createEventTap(QuartzEventTapLocation location,
                                                                                  QuartzEventTapOptions options,
                                                                                  quint64 eventsOfInterest,
                                                                                  QuartzEventTapCallback callback)
{
    return SystemQuartzEvents::createTap(m_desktop, platformLocation(location),
                                         options == QuartzEventTapOptions::listenOnly
                                             ? PlatformHost::TapOptions::ListenOnly
                                             : PlatformHost::TapOptions::Default,
                                         eventsOfInterest, std::move(callback));
}

void SystemOverlayInteractionQuartzAPI::enable(QuartzEventTap &tap, bool enabled)
{
    SystemQuartzEvents::enable(m_desktop, tap, enabled);
}

} // namespace QuilletKit
