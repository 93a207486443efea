/*
 * Converts between the desktop's events and the kit's QuartzEvent, and turns the desktop's tap ids
 * into kit-owned taps. Both conversions copy type, location, timestamp, text and five integer
 * fields, and map modifiers through one four-entry table, so any other flag bit is dropped either
 * way. createTap wraps the kit's callback so that each event is converted in, answered, and
 * converted out only when it changed. The returned Tap invalidates its id when destroyed, and
 * enable reaches that id by casting back to Tap.
 */
#include "QuilletKit/System/SystemQuartzEvents.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <array>
#include <utility>

namespace QuilletKit::SystemQuartzEvents {

namespace {

using PlatformHost::EventField;

// Pairs each desktop modifier bit with a kit bit. For example, a desktop event with Shift and
// Command arrives with the kit's shift and command and nothing else.
constexpr std::array<std::pair<quint64, quint64>, 4> modifierBits{{
    {PlatformHost::ModifierFlag::Shift, QuartzEventFlags::shift},
    {PlatformHost::ModifierFlag::Control, QuartzEventFlags::control},
    {PlatformHost::ModifierFlag::Option, QuartzEventFlags::option},
    {PlatformHost::ModifierFlag::Command, QuartzEventFlags::command},
}};

// Taken off the run loop and invalidated when the kit lets go of it.
class Tap final : public QuartzEventTap
{
public:
    Tap(PlatformHost::SimulatedDesktop &desktop, PlatformHost::TapId id)
        : m_desktop(desktop)
        , m_id(id)
    {}
    // Invalidating here ties the desktop's tap to the lifetime of the unique_ptr that createTap
    // returns.
    ~Tap() override { m_desktop.events().tapInvalidate(m_id); }

    PlatformHost::TapId id() const { return m_id; }

private:
    PlatformHost::SimulatedDesktop &m_desktop;
    PlatformHost::TapId m_id;
};

} // namespace

QuartzEvent fromPlatform(const PlatformHost::Event &event)
{
    QuartzEvent converted;
    // The type is copied by number, so the kit's and the desktop's event-type values must match
    // one for one.
    converted.type = QuartzEventType(quint32(event.type));
    converted.location = event.location;
    converted.timestamp = event.timestamp;
    for (const auto &[platformBit, kitBit] : modifierBits) {
        if (event.flags & platformBit) {
            converted.flags |= kitBit;
        }
    }
    converted.sourceUserData = event.integerValueField(EventField::SourceUserData);
    converted.keyCode = event.integerValueField(EventField::KeyboardKeycode);
    converted.unicodeString = event.unicodeString;
    converted.mouseButton = event.integerValueField(EventField::MouseButtonNumber);
    converted.clickState = event.integerValueField(EventField::MouseClickState);
    converted.sourceStateId = event.integerValueField(EventField::SourceStateId);
    return converted;
}

PlatformHost::Event toPlatform(const QuartzEvent &event)
{
    PlatformHost::Event converted;
    converted.type = PlatformHost::EventType(quint32(event.type));
    converted.location = event.location;
    converted.timestamp = event.timestamp;
    for (const auto &[platformBit, kitBit] : modifierBits) {
        if (event.flags & kitBit) {
            converted.flags |= platformBit;
        }
    }
    converted.unicodeString = event.unicodeString;
    converted.setIntegerValueField(EventField::SourceUserData, event.sourceUserData);
    converted.setIntegerValueField(EventField::KeyboardKeycode, event.keyCode);
    converted.setIntegerValueField(EventField::MouseButtonNumber, event.mouseButton);
    converted.setIntegerValueField(EventField::MouseClickState, event.clickState);
    converted.setIntegerValueField(EventField::SourceStateId, event.sourceStateId);
    return converted;
}

std::unique_ptr<QuartzEventTap> createTap(PlatformHost::SimulatedDesktop &desktop, PlatformHost::TapLocation location,
                                          PlatformHost::TapOptions options, quint64 eventsOfInterest,
                                          QuartzEventTapCallback callback)
{
    // Inserted at the head of the location, so it sees events before any tap placed there earlier.
    const std::optional<PlatformHost::TapId> id = desktop.events().tapCreate(
        location, PlatformHost::TapPlacement::HeadInsert, options, eventsOfInterest,
        [callback = std::move(callback)](PlatformHost::TapProxy proxy, PlatformHost::EventType type,
                                         const PlatformHost::Event &event) -> std::optional<PlatformHost::Event> {
            const QuartzEvent seen = fromPlatform(event);
            const std::optional<QuartzEvent> answer =
                callback(QuartzEventTapProxy{proxy.tap}, QuartzEventType(quint32(type)), seen);
            // A callback answer of none drops the event, and the desktop gets none back.
            if (!answer) {
                return std::nullopt;
            }
            // Passed unchanged: hand back the platform's own event with every field the kit does not read.
            return *answer == seen ? event : toPlatform(*answer);
        });
    if (!id) {
        return nullptr;
    }
    return std::make_unique<Tap>(desktop, *id);
}

void enable(PlatformHost::SimulatedDesktop &desktop, QuartzEventTap &tap, bool enabled)
{
    // Precondition: the tap must come from createTap, since the cast assumes it is a Tap.
    desktop.events().tapEnable(static_cast<Tap &>(tap).id(), enabled);
}

} // namespace QuilletKit::SystemQuartzEvents
