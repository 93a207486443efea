/*
 * Tests the simulated host's event-tap pipeline. Each test gets a fresh VirtualScheduler and
 * SimulatedDesktop, installs taps through EventServices, then posts or simulates input. It then
 * drains the scheduler with runPending so queued events pass through the taps and reach the
 * tracked delivery list. Taps append what they hear to lists the test owns, and the expected
 * orders encode the stream order (HID, then Session, then AnnotatedSession) and the head/tail
 * placement rules. Other cases cover trust, host-side disabling and time-outs, scripted creation
 * failures, and the clock, pointer and text fields of created events.
 */
#include "PlatformHost/SimulatedDesktop.h"

#include "Support/VirtualScheduler.h"

#include <QtTest>

using namespace PlatformHost;
using namespace std::chrono_literals;

namespace {

// All bits set, so a tap using this mask is offered every event type.
constexpr EventMask everything = ~EventMask(0);
// Written into SourceUserData so a callback can tell events the test posted itself from those the
// simulated click produced; isMarked compares for exact equality.
constexpr qint64 marker = 0x5645525257;

// Parameters for one tap built by addTap. The defaults give an enabled, non-swallowing Session tap
// appended at the tail that hears every type. name is what its callback appends to the heard list.
struct TapSetup
{
    QString name;
    TapLocation location = TapLocation::Session;
    TapPlacement placement = TapPlacement::TailInsert;
    TapOptions options = TapOptions::Default;
    EventMask mask = everything;
    // When true the callback returns nullopt, which the tests expect to stop the event unless the
    // tap is ListenOnly.
    bool swallows = false;
    // When false, addTap turns the tap off right after a successful creation.
    bool enabled = true;
};

// Takes the event by value and returns the tagged copy, leaving the caller's event untouched.
Event marked(Event event)
{
    event.setIntegerValueField(EventField::SourceUserData, marker);
    return event;
}

bool isMarked(const Event &event)
{
    return event.integerValueField(EventField::SourceUserData) == marker;
}

} // namespace

// Registers the list type so it can be used as a QTest data column.
Q_DECLARE_METATYPE(QList<TapSetup>)

class tst_HostEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void clickPassesTheTapsInStreamOrder_data();
    void clickPassesTheTapsInStreamOrder();
    void aChangedEventReachesLaterTapsAndTheTarget();
    void anEventPostedFromACallbackArrivesLaterNotReentrantly();
    void postingThroughAProxyEntersAfterItsTap();
    void tapsNeedTrust();
    void aTapTurnedOffByTheHostHearsOneNotice();
    void aTapWhoseCallbackTakesTooLongIsTurnedOff_data();
    void aTapWhoseCallbackTakesTooLongIsTurnedOff();
    void scriptedCreationFailures_data();
    void scriptedCreationFailures();
    void eventsCarryTheHostClockThePointerAndTheirText();

private:
    // Returns nullopt when tapCreate refuses. heard must outlive the tap because the callback
    // keeps the raw pointer.
    std::optional<TapId> addTap(const TapSetup &setup, QStringList *heard);

    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<SimulatedDesktop> m_desktop;
};

// A new scheduler and desktop for every row, so taps and queued events never carry over between
// rows.
void tst_HostEvents::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_desktop = std::make_unique<SimulatedDesktop>(Scenario::generate(), *m_scheduler);
}

void tst_HostEvents::cleanup()
{
    // The desktop goes first because it was built holding a reference to the scheduler.
    m_desktop.reset();
    m_scheduler.reset();
}

std::optional<TapId> tst_HostEvents::addTap(const TapSetup &setup, QStringList *heard)
{
    // setup is captured by value, so the tap keeps its name and swallow flag after the caller's
    // TapSetup is gone; heard is captured as a pointer.
    const std::optional<TapId> tap =
        m_desktop->events().tapCreate(setup.location, setup.placement, setup.options, setup.mask,
                                      [heard, setup](TapProxy, EventType, const Event &event) -> std::optional<Event> {
                                          heard->append(setup.name);
                                          if (setup.swallows) {
                                              return std::nullopt;
                                          }
                                          return event;
                                      });
    // Disabling happens only for a tap that was actually created; a refused one is returned as
    // nullopt unchanged.
    if (tap && !setup.enabled) {
        m_desktop->events().tapEnable(*tap, false);
    }
    return tap;
}

// Each row gives taps in creation order and the names heard for one event. A click yields a down
// and an up, so the full expected log is that list twice.
void tst_HostEvents::clickPassesTheTapsInStreamOrder_data()
{
    QTest::addColumn<QList<TapSetup>>("taps");
    QTest::addColumn<QStringList>("heardPerEvent");
    QTest::addColumn<bool>("reachesTarget");

    const auto tap = [](const QString &name, TapLocation location) {
        TapSetup setup;
        setup.name = name;
        setup.location = location;
        return setup;
    };
    TapSetup head = tap(QStringLiteral("newest"), TapLocation::Session);
    head.placement = TapPlacement::HeadInsert;
    TapSetup swallowing = tap(QStringLiteral("swallower"), TapLocation::Session);
    swallowing.swallows = true;
    // A copy of the swallowing tap made ListenOnly, showing that ListenOnly overrides its nullopt
    // return.
    TapSetup listener = swallowing;
    listener.name = QStringLiteral("listener");
    listener.options = TapOptions::ListenOnly;
    TapSetup off = tap(QStringLiteral("off"), TapLocation::Session);
    off.enabled = false;
    TapSetup keysOnly = tap(QStringLiteral("keys"), TapLocation::HID);
    // Only KeyDown is in the mask, so both mouse events of the click skip this tap.
    keysOnly.mask = eventMaskBit(EventType::KeyDown);

    const TapSetup annotated = tap(QStringLiteral("annotated"), TapLocation::AnnotatedSession);
    const TapSetup session = tap(QStringLiteral("session"), TapLocation::Session);
    const TapSetup hid = tap(QStringLiteral("hid"), TapLocation::HID);

    // annotated is created first yet hears last, so order follows location rather than creation.
    QTest::newRow("the session tap hears before the annotated one")
        << QList<TapSetup>{annotated, session} << QStringList{u"session"_qs, u"annotated"_qs} << true;
    QTest::newRow("HID, then session, then annotated session")
        << QList<TapSetup>{annotated, hid, session} << QStringList{u"hid"_qs, u"session"_qs, u"annotated"_qs} << true;
    QTest::newRow("a head-inserted tap hears before the taps already there")
        << QList<TapSetup>{session, head} << QStringList{u"newest"_qs, u"session"_qs} << true;
    QTest::newRow("a swallowing tap stops the event")
        << QList<TapSetup>{swallowing, annotated} << QStringList{u"swallower"_qs} << false;
    QTest::newRow("a listen-only tap cannot swallow")
        << QList<TapSetup>{listener, annotated} << QStringList{u"listener"_qs, u"annotated"_qs} << true;
    QTest::newRow("a disabled tap hears nothing")
        << QList<TapSetup>{off, annotated} << QStringList{u"annotated"_qs} << true;
    QTest::newRow("a tap hears only the types of its mask")
        << QList<TapSetup>{keysOnly, annotated} << QStringList{u"annotated"_qs} << true;
}

void tst_HostEvents::clickPassesTheTapsInStreamOrder()
{
    QFETCH(QList<TapSetup>, taps);
    QFETCH(QStringList, heardPerEvent);
    QFETCH(bool, reachesTarget);

    QStringList heard;
    for (const TapSetup &setup : std::as_const(taps)) {
        QVERIFY(addTap(setup, &heard));
    }
    // Tracking starts before the click so both of its events are captured.
    const auto delivered = m_desktop->events().track_deliveredEvents();

    m_desktop->events().simulate_click(QPointF(300, 200));
    // simulate_click only queues; no tap runs until runPending.
    QVERIFY2(heard.isEmpty(), "posting must not deliver inside the call");
    m_scheduler->runPending();

    // For the row "HID, then session, then annotated session" this is {hid, session, annotated,
    // hid, session, annotated}: the down passes all three taps, then the up does.
    QCOMPARE(heard, heardPerEvent + heardPerEvent);
    // The swallower still heard both events, but neither reached the target.
    if (!reachesTarget) {
        QVERIFY(delivered->items().isEmpty());
        return;
    }
    QCOMPARE(delivered->items().size(), 2);
    QCOMPARE(delivered->items().at(0).type, EventType::LeftMouseDown);
    QCOMPARE(delivered->items().at(1).type, EventType::LeftMouseUp);
    QCOMPARE(delivered->items().at(1).location, QPointF(300, 200));
}

// The first tap replaces each event with a marked copy moved to (5, 6). The later AnnotatedSession
// tap and the target must see that replacement, not the original (300, 200).
void tst_HostEvents::aChangedEventReachesLaterTapsAndTheTarget()
{
    EventServices &events = m_desktop->events();
    QList<QPointF> seenLater;
    events.tapCreate(TapLocation::Session, TapPlacement::TailInsert, TapOptions::Default, everything,
                     [](TapProxy, EventType, const Event &event) -> std::optional<Event> {
                         Event moved = marked(event);
                         moved.location = QPointF(5, 6);
                         return moved;
                     });
    events.tapCreate(TapLocation::AnnotatedSession, TapPlacement::TailInsert, TapOptions::Default, everything,
                     [&seenLater](TapProxy, EventType, const Event &event) -> std::optional<Event> {
                         seenLater.append(event.location);
                         return event;
                     });
    const auto delivered = events.track_deliveredEvents();

    events.simulate_click(QPointF(300, 200));
    m_scheduler->runPending();

    QCOMPARE(seenLater, (QList<QPointF>{QPointF(5, 6), QPointF(5, 6)}));
    QCOMPARE(delivered->items().size(), 2);
    QVERIFY(isMarked(delivered->items().first()));
    QCOMPARE(delivered->items().first().location, QPointF(5, 6));
}

// depth counts nested callback entries. deepest staying at 1 shows that posting from inside the
// callback queued the copy rather than running the tap again inside the call.
void tst_HostEvents::anEventPostedFromACallbackArrivesLaterNotReentrantly()
{
    EventServices &events = m_desktop->events();
    int depth = 0;
    int deepest = 0;
    QStringList log;
    events.tapCreate(TapLocation::AnnotatedSession, TapPlacement::HeadInsert, TapOptions::Default, everything,
                     [&](TapProxy, EventType type, const Event &event) -> std::optional<Event> {
                         ++depth;
                         deepest = std::max(deepest, depth);
                         const QString kind = type == EventType::LeftMouseDown ? u"down"_qs : u"up"_qs;
                         log.append((isMarked(event) ? u"own "_qs : QString()) + kind);
                         // Only the unmarked down reposts, so the marked copy does not post again
                         // and loop forever.
                         if (!isMarked(event) && type == EventType::LeftMouseDown) {
                             events.post(TapLocation::AnnotatedSession, marked(event));
                             log.append(u"posted"_qs);
                         }
                         --depth;
                         return event;
                     });

    events.simulate_click(QPointF(40, 50));
    m_scheduler->runPending();

    // The up was already queued when the tap posted, so the tap's own event comes after it.
    QCOMPARE(log, (QStringList{u"down"_qs, u"posted"_qs, u"up"_qs, u"own down"_qs}));
    QCOMPARE(deepest, 1);
    // After draining, nothing remains queued, the posted copy included.
    QCOMPARE(events.pendingCount(), 0);
}

// postToTap injects the event just after the tap owning the proxy: middle's copy skips first and
// middle and is heard only by last.
void tst_HostEvents::postingThroughAProxyEntersAfterItsTap()
{
    EventServices &events = m_desktop->events();
    QStringList heard;
    QList<TapId> taps;
    // Every tap listens only to LeftMouseDown, so the up adds no entries.
    const auto add = [&](const QString &name, TapLocation location) {
        taps.append(*events.tapCreate(location, TapPlacement::TailInsert, TapOptions::Default,
                                      eventMaskBit(EventType::LeftMouseDown),
                                      [&, name](TapProxy proxy, EventType, const Event &event) -> std::optional<Event> {
                                          heard.append(name + (isMarked(event) ? u"+own"_qs : QString()));
                                          if (name == u"middle"_qs && !isMarked(event)) {
                                              events.postToTap(proxy, marked(event));
                                          }
                                          return event;
                                      }));
    };
    add(u"first"_qs, TapLocation::Session);
    add(u"middle"_qs, TapLocation::Session);
    add(u"last"_qs, TapLocation::AnnotatedSession);

    events.simulate_click(QPointF(10, 10));
    m_scheduler->runPending();
    QCOMPARE(heard, (QStringList{u"first"_qs, u"middle"_qs, u"last"_qs, u"last+own"_qs}));

    // A proxy whose tap went away before the event's turn lets it in where the next location begins.
    heard.clear();
    // Built outside any callback with no source, then marked so the log shows "+own".
    const Event event =
        *events.createMouseEvent(std::nullopt, EventType::LeftMouseDown, QPointF(1, 1), MouseButton::Left);
    events.postToTap(TapProxy{taps.at(0)}, marked(event));
    // Invalidated after posting but before draining, so the queued event's proxy names a tap that
    // no longer exists. The event then enters at AnnotatedSession, where the location after
    // Session begins, and only last hears it.
    events.tapInvalidate(taps.at(0));
    m_scheduler->runPending();
    QCOMPARE(heard, (QStringList{u"last+own"_qs}));
}

void tst_HostEvents::tapsNeedTrust()
{
    QStringList heard;
    m_desktop->setProcessTrusted(false);
    // With trust off, tapCreate returns nullopt, so the refused tap never exists.
    QVERIFY(!addTap(TapSetup{u"refused"_qs}, &heard));

    m_desktop->setProcessTrusted(true);
    const std::optional<TapId> tap = addTap(TapSetup{u"accepted"_qs}, &heard);
    QVERIFY(tap);
    QVERIFY(m_desktop->events().tapIsEnabled(*tap));

    // After invalidation the drained click runs no callback, leaving heard empty.
    m_desktop->events().tapInvalidate(*tap);
    QVERIFY(!m_desktop->events().tapIsValid(*tap));
    m_desktop->events().simulate_click(QPointF(1, 1));
    m_scheduler->runPending();
    QVERIFY(heard.isEmpty());
}

// disableTap is the host turning a tap off with a reason. The tap hears that reason once, as the
// event type, in place of the next press; it hears no press while off.
void tst_HostEvents::aTapTurnedOffByTheHostHearsOneNotice()
{
    EventServices &events = m_desktop->events();
    QList<EventType> heard;
    const TapId tap = *events.tapCreate(TapLocation::Session, TapPlacement::HeadInsert, TapOptions::Default,
                                        eventMaskBit(EventType::LeftMouseDown),
                                        [&heard](TapProxy, EventType type, const Event &event) -> std::optional<Event> {
                                            heard.append(type);
                                            return event;
                                        });

    events.disableTap(tap, EventType::TapDisabledByTimeout);
    QVERIFY(!events.tapIsEnabled(tap));
    // The notice is not delivered inside disableTap itself.
    QVERIFY(heard.isEmpty());
    events.simulate_click(QPointF(1, 1));
    m_scheduler->runPending();
    QCOMPARE(heard, QList<EventType>{EventType::TapDisabledByTimeout});

    // Once re-enabled, presses are heard again and the notice is not repeated.
    events.tapEnable(tap, true);
    events.simulate_click(QPointF(1, 1));
    m_scheduler->runPending();
    QCOMPARE(heard, (QList<EventType>{EventType::TapDisabledByTimeout, EventType::LeftMouseDown}));
}

// The rows straddle the limit: exactly tapTimeout is allowed, and one millisecond more turns the
// tap off.
void tst_HostEvents::aTapWhoseCallbackTakesTooLongIsTurnedOff_data()
{
    QTest::addColumn<qint64>("takenMilliseconds");
    QTest::addColumn<bool>("turnedOff");

    const qint64 timeout = std::chrono::duration_cast<std::chrono::milliseconds>(EventServices::tapTimeout).count();
    QTest::newRow("within the time-out") << timeout << false;
    QTest::newRow("past the time-out") << timeout + 1 << true;
}

void tst_HostEvents::aTapWhoseCallbackTakesTooLongIsTurnedOff()
{
    QFETCH(qint64, takenMilliseconds);
    QFETCH(bool, turnedOff);
    const Concurrency::Duration taken = std::chrono::milliseconds(takenMilliseconds);
    EventServices &events = m_desktop->events();
    QList<EventType> heard;
    // A slow tap that would swallow every press.
    const TapId tap = *events.tapCreate(
        TapLocation::Session, TapPlacement::HeadInsert, TapOptions::Default, eventMaskBit(EventType::LeftMouseDown),
        [this, &heard, taken](TapProxy, EventType type, const Event &) -> std::optional<Event> {
            heard.append(type);
            // spend advances the virtual clock as if the callback took that long, with no real
            // waiting.
            m_scheduler->spend(taken);
            return std::nullopt;
        });
    const auto delivered = events.track_deliveredEvents();

    events.simulate_mouse(EventType::LeftMouseDown, QPointF(1, 1));
    m_scheduler->runPending();

    // Within the limit the swallowing return holds and nothing is delivered. Past it, the press is
    // delivered unchanged despite the nullopt.
    QCOMPARE(events.tapIsEnabled(tap), !turnedOff);
    // The window server stopped waiting: the press goes on as it came, and the tap hears why it is off.
    QCOMPARE(delivered->items().size(), turnedOff ? 1 : 0);
    QCOMPARE(heard, turnedOff ? (QList<EventType>{EventType::LeftMouseDown, EventType::TapDisabledByTimeout})
                              : QList<EventType>{EventType::LeftMouseDown});
}

// Each row makes exactly one kind of creation fail, so the other kinds are checked to still
// succeed.
void tst_HostEvents::scriptedCreationFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("event sources") << u"source"_qs;
    QTest::newRow("events") << u"event"_qs;
    QTest::newRow("copies") << u"copy"_qs;
}

void tst_HostEvents::scriptedCreationFailures()
{
    QFETCH(QString, fault);
    EventServices &events = m_desktop->events();
    FaultScript &faults = m_desktop->faults();
    faults.setEventSourceCreationFails(fault == u"source"_qs);
    faults.setEventCreationFails(fault == u"event"_qs);
    faults.setEventCopyFails(fault == u"copy"_qs);

    // A failed source is passed on as nullopt, which the event creators accept, so event results
    // depend only on the event fault.
    const std::optional<EventSource> source = events.createSource(EventSourceStateId::HIDSystem);
    const std::optional<Event> down =
        events.createMouseEvent(source, EventType::LeftMouseDown, QPointF(2, 3), MouseButton::Left);
    const std::optional<Event> key = events.createKeyboardEvent(source, KeyCode::Return, true);
    QCOMPARE(source.has_value(), fault != u"source"_qs);
    QCOMPARE(down.has_value(), fault != u"event"_qs);
    QCOMPARE(key.has_value(), fault != u"event"_qs);
    QCOMPARE(events.createEvent().has_value(), fault != u"event"_qs);
    // The copy check runs only when the down event exists; in the "events" row it does not.
    if (down) {
        QCOMPARE(events.createCopy(*down).has_value(), fault != u"copy"_qs);
    }

    // With all three faults cleared, creation succeeds again, so the failures last only while
    // scripted.
    faults.setEventSourceCreationFails(false);
    faults.setEventCreationFails(false);
    faults.setEventCopyFails(false);
    QVERIFY(events.createSource(EventSourceStateId::Private));
    QVERIFY(events.createCopy(*events.createEvent()));
}

void tst_HostEvents::eventsCarryTheHostClockThePointerAndTheirText()
{
    EventServices &events = m_desktop->events();
    const Event first = *events.createEvent();
    m_scheduler->advanceBy(5ms);
    const Event later =
        *events.createMouseEvent(std::nullopt, EventType::LeftMouseDown, QPointF(700, 80), MouseButton::Left);
    // advanceBy(5ms) appears as 5,000,000 timestamp units, one per nanosecond of virtual host
    // time.
    QCOMPARE(later.timestamp - first.timestamp, quint64(5'000'000));
    // A single press has click state 1.
    QCOMPARE(later.integerValueField(EventField::MouseClickState), qint64(1));

    // The pointer starts in the middle of the first display, follows posted mouse events and records warps.
    QCOMPARE(first.location, QPointF(960, 540));
    const auto warps = events.track_cursorWarps();
    // Posting a mouse event at HID moves the pointer at once, without runPending.
    events.post(TapLocation::HID, later);
    QCOMPARE(events.cursorPosition(), QPointF(700, 80));
    // The warp moves the pointer and is logged; the posted event's move is not logged as a warp.
    events.warpCursorPosition(QPointF(1, 2));
    QCOMPARE(events.cursorPosition(), QPointF(1, 2));
    // A new event takes the pointer's current position as its location.
    QCOMPARE(events.createEvent()->location, QPointF(1, 2));
    QCOMPARE(warps->items(), QList<QPointF>{QPointF(1, 2)});

    const Event returnKey = *events.createKeyboardEvent(std::nullopt, KeyCode::Return, true);
    QCOMPARE(returnKey.type, EventType::KeyDown);
    QCOMPARE(returnKey.integerValueField(EventField::KeyboardKeycode), qint64(KeyCode::Return));
    QCOMPARE(returnKey.unicodeString, u"\r"_qs);
    // Key code 0 produces the text "a".
    QCOMPARE(events.createKeyboardEvent(std::nullopt, 0, false)->unicodeString, u"a"_qs);

    Event typed = returnKey;
    typed.keyboardSetUnicodeString(u"abcdefghij"_qs);
    int length = -1;
    // Asking for at most 8 characters truncates the 10-character string, and length reports the 8
    // returned.
    QCOMPARE(typed.keyboardUnicodeString(8, &length), u"abcdefgh"_qs);
    QCOMPARE(length, 8);
}

QTEST_GUILESS_MAIN(tst_HostEvents)
#include "tst_HostEvents.moc"
