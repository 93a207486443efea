/*
 * Posted events, tap-disabled notices and delivered-work markers share one first-in, first-out
 * queue, and each enqueue asks the scheduler for one later turn that handles whatever is at the
 * head. On its turn an event is dispatched over a snapshot of the HID, session and
 * annotated-session tap lists, starting at its entry index. Each enabled tap whose mask matches
 * sees the event as the earlier taps left it. What no tap swallowed is recorded and handed to the
 * desktop's target. Taps live in a hash by id beside per-location order lists, which tapCreate and
 * tapInvalidate keep in step.
 */
#include "PlatformHost/EventServices.h"

#include "PlatformHost/Geometry.h"
#include "PlatformHost/SimulatedDesktop.h"

#include "Concurrency/Scheduler.h"

#include <QLoggingCategory>
#include <QThread>

#include <algorithm>

namespace PlatformHost {

namespace {

Q_LOGGING_CATEGORY(lcEvents, "PlatformHost.Events", QtWarningMsg)

constexpr std::array<TapLocation, 3> streamOrder{TapLocation::HID, TapLocation::Session, TapLocation::AnnotatedSession};

bool isTapDisabledType(EventType type)
{
    return type == EventType::TapDisabledByTimeout || type == EventType::TapDisabledByUserInput;
}

} // namespace

EventServices::EventServices(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

EventServices::~EventServices()
{
    *m_alive = false;
}

std::optional<TapId> EventServices::tapCreate(TapLocation location, TapPlacement placement, TapOptions options,
                                              EventMask eventsOfInterest, TapCallback callback)
{
    assertMainThread();
    // A missing callback is refused even for a trusted process, before any id is used.
    if (!callback) {
        qCWarning(lcEvents) << "An event tap needs a callback";
        return std::nullopt;
    }
    if (!m_desktop.isProcessTrusted()) {
        qCInfo(lcEvents) << "Refused an event tap: the process is not trusted";
        return std::nullopt;
    }
    // Ids start at 1 and only grow, so an invalidated tap's id is never handed out again.
    const TapId id = ++m_lastTap;
    m_taps.insert(id, Tap{location, options, eventsOfInterest, std::move(callback), true});
    QList<TapId> &taps = tapsAt(location);
    if (placement == TapPlacement::HeadInsert) {
        taps.prepend(id);
    } else {
        taps.append(id);
    }
    return id;
}

void EventServices::tapEnable(TapId tap, bool enable)
{
    assertMainThread();
    // An unknown or invalidated id is ignored.
    if (const auto found = m_taps.find(tap); found != m_taps.end()) {
        found->enabled = enable;
    }
}

bool EventServices::tapIsEnabled(TapId tap) const
{
    const auto found = m_taps.constFind(tap);
    return found != m_taps.cend() && found->enabled;
}

void EventServices::tapInvalidate(TapId tap)
{
    assertMainThread();
    const auto found = m_taps.constFind(tap);
    if (found == m_taps.cend()) {
        return;
    }
    // A dispatch already under way still holds the id in its snapshot, but its hash lookup fails
    // from here on, so the tap hears nothing more.
    tapsAt(found->location).removeOne(tap);
    m_taps.erase(found);
}

bool EventServices::tapIsValid(TapId tap) const
{
    return m_taps.contains(tap);
}

std::optional<EventSource> EventServices::createSource(EventSourceStateId stateId)
{
    if (m_sourceCreationFails) {
        return std::nullopt;
    }
    // Source ids count up from 1 and are never reused; the only failure is the flag FaultScript
    // sets.
    return EventSource{++m_lastSource, stateId};
}

std::optional<Event> EventServices::createEvent(const std::optional<EventSource> &source) const
{
    if (m_eventCreationFails) {
        return std::nullopt;
    }
    Event event;
    event.location = cursorPosition();
    if (source) {
        // Without a source the state id field stays 0.
        event.setIntegerValueField(EventField::SourceStateId, qint64(source->stateId));
    }
    return stamped(event);
}

std::optional<Event> EventServices::createMouseEvent(const std::optional<EventSource> &source, EventType type,
                                                     const QPointF &location, MouseButton button) const
{
    std::optional<Event> event = createEvent(source);
    if (!event) {
        return std::nullopt;
    }
    event->type = type;
    event->location = location;
    event->setIntegerValueField(EventField::MouseButtonNumber, qint64(button));
    // Only a button down or up gets a click state of 1; moves and drags keep 0. Making a mouse
    // event does not move the pointer; only posting it does.
    if (type == EventType::LeftMouseDown || type == EventType::LeftMouseUp) {
        event->setIntegerValueField(EventField::MouseClickState, 1);
    }
    return event;
}

std::optional<Event> EventServices::createKeyboardEvent(const std::optional<EventSource> &source, quint16 keyCode,
                                                        bool keyDown) const
{
    std::optional<Event> event = createEvent(source);
    if (!event) {
        return std::nullopt;
    }
    event->type = keyDown ? EventType::KeyDown : EventType::KeyUp;
    event->setIntegerValueField(EventField::KeyboardKeycode, keyCode);
    event->unicodeString = textForKeyCode(keyCode);
    return event;
}

std::optional<Event> EventServices::createCopy(const Event &event) const
{
    if (m_eventCopyFails) {
        return std::nullopt;
    }
    // Event is a plain value, so the copy is independent of the original.
    return event;
}

void EventServices::post(TapLocation location, const Event &event)
{
    queuePosted(PostedEvent{event, location, std::nullopt});
}

void EventServices::postToTap(TapProxy proxy, const Event &event)
{
    const auto tap = m_taps.constFind(proxy.tap);
    // Posting through a tap that has been invalidated is dropped with a warning. A valid tap's own
    // location becomes the entry point.
    if (tap == m_taps.cend()) {
        qCWarning(lcEvents) << "Posted through tap" << proxy.tap << "which no longer exists";
        return;
    }
    queuePosted(PostedEvent{event, tap->location, proxy.tap});
}

QPointF EventServices::cursorPosition() const
{
    // Before any warp or posted mouse event, the pointer sits at the centre of the first display.
    // With no displays it sits at the origin.
    if (m_cursor) {
        return *m_cursor;
    }
    const Scenario scenario = m_desktop.scenario();
    if (scenario.displays.isEmpty()) {
        return QPointF();
    }
    return flipped(scenario.displays.first().frame, m_desktop.primaryTop()).center();
}

void EventServices::warpCursorPosition(const QPointF &position)
{
    assertMainThread();
    // Moves the pointer without queuing an event, so no tap hears a warp.
    m_cursor = position;
    m_warps.record(position);
}

void EventServices::disableTap(TapId tap, EventType reason)
{
    assertMainThread();
    const auto found = m_taps.find(tap);
    // Any reason other than the two tap-disabled types is ignored, and so is an unknown tap.
    if (found == m_taps.end() || !isTapDisabledType(reason)) {
        return;
    }
    found->enabled = false;
    Event notice;
    notice.type = reason;
    notice.location = cursorPosition();
    // Bypasses queuePosted, which rejects this type. The notice is not recorded as posted, and the
    // disabledTap field sends it to this tap alone.
    enqueue(Delivery{PostedEvent{stamped(notice), found->location, std::nullopt}, tap, {}});
}

void EventServices::whenDelivered(std::function<void()> work)
{
    // The marker waits behind everything already queued, because turns take the queue head in
    // order.
    enqueue(Delivery{PostedEvent{}, std::nullopt, std::move(work)});
}

void EventServices::runDeliveredWork()
{
    // Stops at the first real delivery, so work queued behind an undelivered event stays queued.
    // Turns later posted for the removed markers find the queue shorter, or empty, and deliverNext
    // returns.
    while (!m_queue.empty() && m_queue.front().marker) {
        // Moved out before the pop destroys the entry, and run after it, so work that queues more
        // lands behind the rest.
        const std::function<void()> work = std::move(m_queue.front().marker);
        m_queue.pop_front();
        work();
    }
}

void EventServices::simulate_mouse(EventType type, const QPointF &location, quint64 flags)
{
    Event event = hardwareEvent(type, location);
    event.flags = flags;
    post(TapLocation::HID, event);
}

void EventServices::simulate_key(const KeyStroke &stroke, bool down, quint64 flags)
{
    Event event = hardwareEvent(down ? EventType::KeyDown : EventType::KeyUp, cursorPosition());
    // The stroke's shift is added to any flags the caller passed.
    event.flags = flags | (stroke.shift ? ModifierFlag::Shift : 0);
    event.unicodeString = stroke.text;
    event.setIntegerValueField(EventField::KeyboardKeycode, stroke.keyCode);
    post(TapLocation::HID, event);
}

void EventServices::simulate_click(const QPointF &location)
{
    simulate_mouse(EventType::LeftMouseDown, location);
    simulate_mouse(EventType::LeftMouseUp, location);
}

void EventServices::simulate_drag(const QPointF &from, const QPointF &to, int steps)
{
    simulate_mouse(EventType::LeftMouseDown, from);
    // Steps are at least 1. A drag from (0,0) to (100,0) in 4 steps sends drags at x 25, 50, 75
    // and 100, then the release at 100.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        simulate_mouse(EventType::LeftMouseDragged, from + (to - from) * (qreal(i) / steps));
    }
    simulate_mouse(EventType::LeftMouseUp, to);
}

void EventServices::simulate_keyStroke(const KeyStroke &stroke)
{
    simulate_key(stroke, true);
    simulate_key(stroke, false);
}

void EventServices::simulate_typing(const QString &text)
{
    for (const KeyStroke &stroke : keyStrokesForText(text)) {
        simulate_keyStroke(stroke);
    }
}

void EventServices::queuePosted(const PostedEvent &posted)
{
    assertMainThread();
    if (isTapDisabledType(posted.event.type)) {
        qCWarning(lcEvents) << "A tap-disabled notice cannot be posted";
        return;
    }
    // The pointer moves when the event is posted, not when it is delivered, so cursorPosition
    // reflects it even while taps have yet to see it.
    if (posted.event.isMouseEvent()) {
        m_cursor = posted.event.location;
    }
    m_posted.record(posted);
    enqueue(Delivery{posted, std::nullopt, {}});
}

void EventServices::enqueue(Delivery delivery)
{
    m_queue.push_back(std::move(delivery));
    // Each turn carries no delivery of its own and takes the queue head, which keeps delivery in
    // queue order. The weak pointer and the flag stop turns queued before destruction from
    // touching this object.
    m_desktop.scheduler().post([this, alive = std::weak_ptr<bool>(m_alive)] {
        if (const auto live = alive.lock(); live && *live) {
            deliverNext();
        }
    });
}

void EventServices::deliverNext()
{
    // The queue can be empty here once runDeliveredWork has taken markers whose turns were still
    // pending.
    if (m_queue.empty()) {
        return;
    }
    Delivery delivery = std::move(m_queue.front());
    m_queue.pop_front();
    if (delivery.marker) {
        delivery.marker();
    } else if (delivery.disabledTap) {
        notifyDisabled(*delivery.disabledTap, delivery.posted.event);
    } else {
        dispatch(delivery.posted);
    }
}

void EventServices::dispatch(const PostedEvent &posted)
{
    Event event = posted.event;
    // A snapshot: callbacks may make, invalidate or disable taps, which then count from the next event on, except
    // that a tap invalidated or disabled along the way hears nothing more of this one.
    const QList<TapId> order = deliveryOrder();
    for (int i = entryIndex(order, posted); i < order.size(); ++i) {
        const auto tap = m_taps.constFind(order.at(i));
        if (tap == m_taps.cend() || !tap->enabled || !(tap->mask & eventMaskBit(event.type))) {
            continue;
        }
        // Options and callback are copied because the callback may invalidate its own tap, erasing
        // the hash entry that holds them.
        const TapOptions options = tap->options;
        const TapCallback callback = tap->callback;
        const Concurrency::MonotonicTime started = m_desktop.scheduler().now();
        std::optional<Event> answer = callback(TapProxy{order.at(i)}, event.type, event);
        // Measured on the scheduler's clock. A late tap is turned off and its answer dropped, so
        // the event goes on unchanged; this applies to listen-only taps too.
        if (m_desktop.scheduler().now() - started > tapTimeout) {
            qCWarning(lcEvents) << "An event tap's callback took too long; the tap is turned off";
            disableTap(order.at(i), EventType::TapDisabledByTimeout);
            continue;
        }
        if (options == TapOptions::ListenOnly) {
            continue;
        }
        // An active tap answering none swallows the event: it is neither recorded nor delivered.
        if (!answer) {
            return;
        }
        event = std::move(*answer);
    }
    m_delivered.record(event);
    m_desktop.deliverToTarget(event);
}

void EventServices::notifyDisabled(TapId tap, const Event &notice)
{
    const auto found = m_taps.constFind(tap);
    if (found == m_taps.cend()) {
        return;
    }
    const TapCallback callback = found->callback;
    // The tap's enabled flag is not checked, so a tap just turned off still hears the notice; a
    // tap invalidated in the meantime hears nothing.
    callback(TapProxy{tap}, notice.type, notice);
}

QList<TapId> &EventServices::tapsAt(TapLocation location)
{
    // Reuses the const overload so the location-to-list mapping lives in one place.
    return const_cast<QList<TapId> &>(std::as_const(*this).tapsAt(location));
}

const QList<TapId> &EventServices::tapsAt(TapLocation location) const
{
    switch (location) {
    case TapLocation::HID:
        return m_hidTaps;
    case TapLocation::Session:
        return m_sessionTaps;
    case TapLocation::AnnotatedSession:
        break;
    }
    // AnnotatedSession, and any value outside the enum, falls through to the annotated list.
    return m_annotatedTaps;
}

QList<TapId> EventServices::deliveryOrder() const
{
    return m_hidTaps + m_sessionTaps + m_annotatedTaps;
}

int EventServices::entryIndex(const QList<TapId> &order, const PostedEvent &posted) const
{
    // Counts the taps at the locations before this one. With 2 HID and 3 session taps, Session
    // starts at 2 and AnnotatedSession at 5.
    const auto locationStart = [this](TapLocation location) {
        qsizetype start = 0;
        for (const TapLocation earlier : streamOrder) {
            if (earlier == location) {
                break;
            }
            start += tapsAt(earlier).size();
        }
        return int(start);
    };
    if (!posted.afterTap) {
        return locationStart(posted.location);
    }
    if (const qsizetype index = order.indexOf(*posted.afterTap); index >= 0) {
        // Enters just after the tap, even if that tap is now disabled.
        return int(index) + 1;
    }
    // The tap went away before the event's turn: it enters where the next location begins.
    const int start = locationStart(posted.location);
    // With 2 HID taps and 2 session taps left, an event posted after a vanished session tap enters
    // at 4, the first annotated tap.
    return start + int(tapsAt(posted.location).size());
}

Event EventServices::hardwareEvent(EventType type, const QPointF &location) const
{
    Event event;
    event.type = type;
    event.location = location;
    // Marks the event as coming from the HID system. Flags stay 0 for the simulate calls to set.
    event.setIntegerValueField(EventField::SourceStateId, qint64(EventSourceStateId::HIDSystem));
    if (type == EventType::LeftMouseDown || type == EventType::LeftMouseUp) {
        event.setIntegerValueField(EventField::MouseClickState, 1);
    }
    return stamped(event);
}

Event EventServices::stamped(Event event) const
{
    // The timestamp is the raw count of the scheduler's clock since its epoch.
    event.timestamp = quint64(m_desktop.scheduler().now().time_since_epoch().count());
    return event;
}

void EventServices::assertMainThread() const
{
    // Q_ASSERT_X is compiled out when QT_NO_DEBUG is defined, so release builds skip this check.
    Q_ASSERT_X(QThread::currentThread() == m_desktop.thread(), "EventServices",
               "event services run on the main thread");
}

} // namespace PlatformHost
