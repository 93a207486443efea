#pragma once

#include "PlatformHost/Event.h"
#include "PlatformHost/KeyCodes.h"
#include "PlatformHost/OutputTracker.h"

#include "Concurrency/Clock.h"

#include <QHash>
#include <QList>
#include <QPointF>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// Where a tap sits in the event stream. Every event passes the taps of these points in this order, then reaches
// its target.
enum class TapLocation {
    HID,
    Session,
    AnnotatedSession,
};

enum class TapPlacement {
    // Before the taps already at the location (the newest head-inserted tap hears events first).
    HeadInsert,
    TailInsert,
};

enum class TapOptions {
    // Active: the callback's answer replaces the event; no answer swallows it.
    Default,
    // Listen-only: the callback's answer is ignored.
    ListenOnly,
};

using TapId = quint64;

// Names the tap an event is passing through; posting to it puts an event into the stream just after that tap.
struct TapProxy
{
    TapId tap = 0;

    friend bool operator==(const TapProxy &, const TapProxy &) = default;
};

// Answers the event to pass on (the same, changed, or another one) or none to swallow it.
using TapCallback = std::function<std::optional<Event>(TapProxy proxy, EventType type, const Event &event)>;

enum class EventSourceStateId {
    Private,
    CombinedSession,
    HIDSystem,
};

struct EventSource
{
    quint64 id = 0;
    EventSourceStateId stateId = EventSourceStateId::CombinedSession;

    friend bool operator==(const EventSource &, const EventSource &) = default;
};

// An event as it was posted: into the stream at a tap location, or after a tap (through its proxy).
struct PostedEvent
{
    Event event;
    TapLocation location = TapLocation::HID;
    std::optional<TapId> afterTap;

    friend bool operator==(const PostedEvent &, const PostedEvent &) = default;
};

// The event services of the simulated desktop: event taps, event and event-source creation, posting, and the
// pointer. Shaped like the platform's calls; everything runs on the main thread.
//
// Posting never delivers at once: each posted event waits for its own later turn of the host's scheduler, in
// posting order, so a tap that posts from its callback hears that event after it returned. On its turn an event
// passes every enabled tap whose mask holds its type, HID first, then session, then annotated session (from its
// entry point on), and what no tap swallowed reaches its target: an application window of ours, the Dock, the
// stand-in Mission Control or the front application (see SimulatedDesktop).
//
// Taps cannot be made while the process is untrusted. The host turns a tap off when its callback takes longer than
// `tapTimeout` by the host's clock (the event then goes on as it came, as the window server stops waiting), and may
// turn one off on the user's secure input; its callback then hears one tap-disabled event on a later turn.
class EventServices
{
public:
    // How long a tap's callback may take with an event before the window server gives up on it.
    static constexpr Concurrency::Duration tapTimeout = std::chrono::seconds(1);

    explicit EventServices(SimulatedDesktop &desktop);
    ~EventServices();

    EventServices(const EventServices &) = delete;
    EventServices &operator=(const EventServices &) = delete;

    // None while the process is untrusted or without callback. A new tap is enabled.
    std::optional<TapId> tapCreate(TapLocation location, TapPlacement placement, TapOptions options,
                                   EventMask eventsOfInterest, TapCallback callback);
    void tapEnable(TapId tap, bool enable);
    bool tapIsEnabled(TapId tap) const;
    // The tap hears nothing more and its id stays unused.
    void tapInvalidate(TapId tap);
    bool tapIsValid(TapId tap) const;

    // None when scripted to fail (FaultScript).
    std::optional<EventSource> createSource(EventSourceStateId stateId);
    // A null event at the pointer's position, stamped now: how a program reads where the pointer is.
    std::optional<Event> createEvent(const std::optional<EventSource> &source = std::nullopt) const;
    std::optional<Event> createMouseEvent(const std::optional<EventSource> &source, EventType type,
                                          const QPointF &location, MouseButton button) const;
    // The key's text is what the US layout types on it without modifiers.
    std::optional<Event> createKeyboardEvent(const std::optional<EventSource> &source, quint16 keyCode,
                                             bool keyDown) const;
    std::optional<Event> createCopy(const Event &event) const;

    // Queues the event at the location. A mouse event moves the pointer to its location at once, as posting does on
    // the platform; a tap-disabled type is not posted.
    void post(TapLocation location, const Event &event);
    // Queues the event to enter the stream just after the proxy's tap (at the next location if the tap is gone).
    void postToTap(TapProxy proxy, const Event &event);

    QPointF cursorPosition() const;
    void warpCursorPosition(const QPointF &position);

    // The host's side: turns the tap off and, on a later turn, hands its callback one event of `reason`
    // (TapDisabledByTimeout or TapDisabledByUserInput) at the pointer.
    void disableTap(TapId tap, EventType reason);
    // Runs `work` once everything queued so far has been delivered.
    void whenDelivered(std::function<void()> work);
    // Runs now the waiting work whose input has all been delivered (the work at the head of the queue): what the
    // host does as it ends, when no later turn will come for it.
    void runDeliveredWork();
    int pendingCount() const { return int(m_queue.size()); }

    // A person's input at the HID level (it never fails): one mouse or key event, a click (down, then up), a drag
    // in `steps` moves, and key strokes (down, then up).
    void simulate_mouse(EventType type, const QPointF &location, quint64 flags = 0);
    void simulate_key(const KeyStroke &stroke, bool down, quint64 flags = 0);
    void simulate_click(const QPointF &location);
    void simulate_drag(const QPointF &from, const QPointF &to, int steps = 4);
    void simulate_keyStroke(const KeyStroke &stroke);
    void simulate_typing(const QString &text);

    std::shared_ptr<OutputTracker<PostedEvent>> track_postedEvents() { return m_posted.track(); }
    std::shared_ptr<OutputTracker<QPointF>> track_cursorWarps() { return m_warps.track(); }
    // Events that passed every tap, as their target receives them.
    std::shared_ptr<OutputTracker<Event>> track_deliveredEvents() { return m_delivered.track(); }

private:
    friend class FaultScript;

    struct Tap
    {
        TapLocation location = TapLocation::HID;
        TapOptions options = TapOptions::Default;
        EventMask mask = 0;
        TapCallback callback;
        bool enabled = true;
    };
    struct Delivery
    {
        PostedEvent posted;
        // Set for a tap-disabled notice, which goes to that tap alone.
        std::optional<TapId> disabledTap;
        std::function<void()> marker;
    };

    void queuePosted(const PostedEvent &posted);
    void enqueue(Delivery delivery);
    void deliverNext();
    void dispatch(const PostedEvent &posted);
    void notifyDisabled(TapId tap, const Event &notice);
    QList<TapId> &tapsAt(TapLocation location);
    const QList<TapId> &tapsAt(TapLocation location) const;
    // Every live tap in delivery order, and where an event entering at `posted` starts.
    QList<TapId> deliveryOrder() const;
    int entryIndex(const QList<TapId> &order, const PostedEvent &posted) const;
    // A person's input from the keyboard or the mouse, stamped now.
    Event hardwareEvent(EventType type, const QPointF &location) const;
    Event stamped(Event event) const;
    void assertMainThread() const;

    SimulatedDesktop &m_desktop;
    QHash<TapId, Tap> m_taps;
    QList<TapId> m_hidTaps;
    QList<TapId> m_sessionTaps;
    QList<TapId> m_annotatedTaps;
    TapId m_lastTap = 0;
    quint64 m_lastSource = 0;
    std::deque<Delivery> m_queue;
    std::optional<QPointF> m_cursor;
    bool m_sourceCreationFails = false;
    bool m_eventCreationFails = false;
    bool m_eventCopyFails = false;
    // Turns still queued in the scheduler check it, so that they do nothing once the services are gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    OutputTrackers<PostedEvent> m_posted;
    OutputTrackers<QPointF> m_warps;
    OutputTrackers<Event> m_delivered;
};

} // namespace PlatformHost
