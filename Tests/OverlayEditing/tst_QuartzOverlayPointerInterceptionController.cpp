/*
 * Drives the Quartz pointer-interception controller with scripted raw mouse and key events. For
 * each event it checks whether the event is passed or swallowed, what the edit-session delegate
 * receives, what the tracer and output trackers record, and which drop targets are shown. Most
 * tests build the controller through make, over null readers: fixed screens, a hit-test answer
 * list used one answer per press, a fixed Spaces layout and Mission Control tile rows. A virtual
 * scheduler and background executor let timed and queued work run on demand with runUntilIdle or
 * advanceBy. Tests configure workarounds and arm before playing steps, and init and cleanup
 * rebuild all shared state for every test.
 */
#include "QuilletKit/Overlay/Editing/QuartzOverlayPointerInterceptionController.h"

#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"
#include "QuilletKit/MissionControl/StubbedDockAccessibilityAPI.h"

#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include <QtTest>

using namespace QuilletKit;
using namespace std::chrono_literals;
using Controller = QuartzOverlayPointerInterceptionController;
using Region = OverlayInteractionRegion;

namespace {

// One 1920 x 1080 screen: screen y = 1080 - raw y. A second one to its right in the two-screen cases.
const QRectF firstScreen(0, 0, 1920, 1080);
// Starts at x = 1920, so a raw point such as (2500, 600) falls on it; only tests that pass both
// screens to make use it.
const QRectF secondScreen(1920, 0, 1920, 1080);

// These must match the "Display Identifier" values in spaces() and the display field of each
// thumbnail's position.
const QString display1 = QStringLiteral("display-1");
const QString display2 = QStringLiteral("display-2");
// Identities embed the display name and end in a six-character suffix; describe prints only those
// last six characters, e.g. "00A001".
const DesktopIdentity deskA(QStringLiteral("display:display-1:00A001"));
const DesktopIdentity deskB(QStringLiteral("display:display-1:00B002"));
const DesktopIdentity deskC(QStringLiteral("display:display-2:00C003"));

// Thumbnails in screen coordinates; A's edit toggle sits below A, and a swatch overlaps B's thumbnail.
const OverlayDesktopRegion thumbA{deskA, QRectF(100, 860, 300, 170), DesktopDisplayPosition{display1, 0}};
// Spans screen x 420..720 and y 860..1030, so it contains both swatchOverB and toggleB.
const OverlayDesktopRegion thumbB{deskB, QRectF(420, 860, 300, 170), DesktopDisplayPosition{display1, 1}};
// Lies on the second screen at index 0 of display-2.
const OverlayDesktopRegion thumbC{deskC, QRectF(2020, 860, 300, 170), DesktopDisplayPosition{display2, 0}};
// Spans screen x 370..394 and y 830..854; BeginEditing with an empty string is described and
// traced as "rename".
const Region toggleA{deskA, QRectF(370, 830, 24, 24), Region::BeginEditing{QString()}};
// Armed before toggleB, and both overlap at screen (435, 875), so the swatch's color-choice is
// what a press there reports.
const Region swatchOverB{deskB, QRectF(430, 870, 24, 24), Region::SelectOverlayColor{QStringLiteral("slot-teal")}};
// The three armed regions are traced as rename=3, so that count includes the swatch as well as
// both toggles.
const Region toggleB{deskB, QRectF(426, 866, 40, 40), Region::BeginEditing{QStringLiteral("Mail")}};

// Raw points (y down).
const QPointF onToggleA(382, 238);
// Raw (200, 150) is screen (200, 930), inside thumbA, which spans x 100..400 and y 860..1030.
const QPointF onThumbA(200, 150);
// Screen (1000, 480) is inside no thumbnail or region, so the outcome depends only on the hit-test
// answer and the workarounds.
const QPointF onBackground(1000, 600);
// Raw y 1090 lies below the 1080-point screen; it converts to screen y -10, as the outside report
// 900,-10 shows.
const QPointF onDock(900, 1090);
// The centre of A's thumbnail, raw: where a repair clicks.
const QPointF centreOfA(250, 135);

// Hit-test answers by process number: Mission Control's background, a window whose raw frame is 600..900 x
// 400..600 and that a drag would pick up, and something else.
enum Hit : qint32 { background = 10, window = 11, elsewhere = 12 };

// Builds the accessibility attributes that the null hit reader returns for each answer. The
// background is an AXGroup with the mc.display identifier, and elsewhere carries mc.spaces.add.
// The window is the only answer with a raw frame, at (600, 400) with size 300 x 200. A click
// inside that frame passes, and a click beside it is repaired.
QHash<qint32, QHash<QString, AccessibilityValue>> hitTree()
{
    // Wraps a Latin-1 literal as a text attribute value.
    const auto text = [](const char *value) { return AccessibilityValue::fromText(QString::fromLatin1(value)); };
    return {
        {background,
         {{QStringLiteral("AXIdentifier"), text("mc.display")}, {QStringLiteral("AXRole"), text("AXGroup")}}},
        {window,
         {{QStringLiteral("AXIdentifier"), text("mc.windows.space.1.window.41")},
          {QStringLiteral("AXRole"), text("AXButton")},
          {QStringLiteral("AXPosition"), AccessibilityValue::fromPoint(QPointF(600, 400))},
          {QStringLiteral("AXSize"), AccessibilityValue::fromSize(QSizeF(300, 200))},
          {QStringLiteral("wid"), AccessibilityValue::fromInteger(41)}}},
        {elsewhere,
         {{QStringLiteral("AXIdentifier"), text("mc.spaces.add")}, {QStringLiteral("AXRole"), text("AXButton")}}},
    };
}

// Builds one window-server Space entry. Its UUID ends in the number zero-padded to 12 digits, so 1
// gives ...000000000001. The type is 0 unless given, and display 2's first Space uses 4.
// ManagedSpaceID equals the number.
QVariantMap space(int number, qlonglong type = 0)
{
    return {
        {QStringLiteral("uuid"), QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("type"), type},
        {QStringLiteral("ManagedSpaceID"), qlonglong(number)}};
}

// Display 2 starts with a full-screen Space: its first ordinary desktop is its second Space.
ActiveDesktopReader spaces()
{
    // Display 1 lists Spaces 1 and 2 and shows Space 1.
    const QVariantMap first{{QStringLiteral("Display Identifier"), display1},
                            {QStringLiteral("Spaces"), QVariantList{space(1), space(2)}},
                            {QStringLiteral("Current Space"), space(1)}};
    // Display 2 lists a type-4 Space before Spaces 4 and 5, with Space 4 current.
    const QVariantMap second{{QStringLiteral("Display Identifier"), display2},
                             {QStringLiteral("Spaces"), QVariantList{space(3, 4), space(4), space(5)}},
                             {QStringLiteral("Current Space"), space(4)}};
    return ActiveDesktopReader::create_null({{first, second}}, display1);
}

// Mission Control's rows for the window-drop assist, one reading per refresh: four 200 x 120 tiles from x = 560 at
// raw y 60 (screen y 900), then, if asked, the same row moved aside by half a tile.
DockMissionControlAccessibilitySnapshotReader rows(QList<qreal> offsets)
{
    // One tile list per reading, in the order the offsets are given.
    QList<QList<StubbedDockAccessibilityAPI::Desktop>> readings;
    for (const qreal offset : offsets) {
        QList<StubbedDockAccessibilityAPI::Desktop> row;
        for (int index = 0; index < 4; ++index) {
            // Tile index i gets desktop number i + 1 and raw x 560 + offset + 210 i. With offset 0
            // the tiles start at 560, 770, 980 and 1190, each 200 wide with 10-point gaps.
            row.append({index + 1, QRectF(560 + offset + 210 * index, 60, 200, 120)});
        }
        readings.append(row);
    }
    // The stub describes display-1 over the first screen's frame and serves these readings.
    return DockMissionControlAccessibilitySnapshotReader::create_null(StubbedDockAccessibilityAPI::Configuration{
        .desktopReadings = readings, .displays = QList<IdentifiedScreen>{{display1, firstScreen, {}}}});
}

// The edit session's side.
class Delegate final
    : public QObject
    , public OverlayPointerInterceptionDelegate
{
public:
    // Records every event in arrival order, so tests can compare this list with expectations and
    // with the controller's own output tracker.
    void overlayPointerInterceptionDidReceive(const OverlayPointerEvent &event) override { received.append(event); }
    QList<OverlayPointerEvent> received;
};

// Prints a point as x,y with QString::number, so whole values show without decimals, e.g. 250,135.
QString describe(const QPointF &point)
{
    return QString::number(point.x()) + QLatin1Char(',') + QString::number(point.y());
}

// Renders a delegate event as one short line so event lists can be compared as strings. A region
// hit gives the kind's trace word plus the identity's last six characters. Drops and outside
// presses include their location. A repair gives source -> target in raw coordinates, with
// dockItem appended only for Dock-item activation.
QString describe(const OverlayPointerEvent &event)
{
    if (const auto *hit = std::get_if<OverlayPointerEvents::InteractionHit>(&event)) {
        return traceWord(hit->region.kind) + QLatin1Char(' ') + hit->region.identity.rawValue().right(6);
    }
    if (const auto *drop = std::get_if<OverlayPointerEvents::DesktopDragDrop>(&event)) {
        return QStringLiteral("drop ") + drop->identity.rawValue().right(6) + QLatin1Char(' ') +
               describe(drop->location);
    }
    if (const auto *outside = std::get_if<OverlayPointerEvents::OutsideStripMouseDown>(&event)) {
        return QStringLiteral("outside ") + describe(outside->location);
    }
    // Any event not matched above is read as a repair click.
    const auto &repair = std::get<OverlayPointerEvents::RepairMissionControlClick>(event).repair;
    return QStringLiteral("repair ") + describe(repair.sourceRawLocation) + QStringLiteral(" -> ") +
           describe(repair.desktopRawLocation) +
           (repair.activation == MissionControlClickRepair::Activation::dockItem ? QStringLiteral(" dockItem")
                                                                                 : QString());
}

// One scripted input: the Quartz event type, its raw location, and the source user data. The user
// data stays 0 unless a case marks the event as one the controller posted itself.
struct Step
{
    QuartzEventType type;
    QPointF raw;
    qint64 userData = 0;
};

// Helpers for a left-button press, drag and release at a raw point, each with user data 0.
Step down(QPointF raw)
{
    return {QuartzEventType::leftMouseDown, raw};
}
Step drag(QPointF raw)
{
    return {QuartzEventType::leftMouseDragged, raw};
}
Step up(QPointF raw)
{
    return {QuartzEventType::leftMouseUp, raw};
}

// Builds the event the tap sees; play compares the controller's answer with it to detect rewrites.
QuartzEvent eventOf(const Step &step)
{
    QuartzEvent event;
    event.type = step.type;
    event.location = step.raw;
    event.sourceUserData = step.userData;
    return event;
}

using Workarounds = QSet<MissionControlWorkaround>;
// Turns on both the empty-desktop click repair and the Dock app-opening repair; the native desktop
// drop workaround stays off.
const Workarounds version27Repairs{MissionControlWorkaround::emptyDesktopClick,
                                   MissionControlWorkaround::dockAppOpening};

} // namespace

// Registers the list types so they can serve as QTest data columns and be read with QFETCH.
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Hit>)

class tst_QuartzOverlayPointerInterceptionController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs init and cleanup around every test function, so each test starts with a fresh
    // scheduler, executor and delegate, an empty trace and no shown targets.
    void init();
    void cleanup();

    // Table-driven: each row gives workarounds, hit answers, steps, the expected pass/swallow
    // answers and the described delegate events.
    void eventSequences_data();
    void eventSequences();
    void aCapturedPressReportsItsOwnRegionAfterAReArm();
    void aRepairOnTheSecondScreenTargetsThatDisplaysFirstDesktop();
    void disarmedTheTapLetsEverythingThroughWithoutAHitTest();
    void theTapIsMadeOnceAndReEnabledByEveryArm();
    void armingTheSameRegionsTracesOnce();
    void configuringTheWorkaroundsClearsASuppressedRelease();
    void traceLinesTellWhatEachPressWasTakenFor();
    void aWindowDroppedBesideTheStripIsHeldUntilThePreview();
    void aHeldReleaseGoesBackAtTheDeadlineWithoutFurtherEvents();
    void aStripReadingThatOutlivesADisarmIsDropped();

private:
    // Builds the controller over the given hit answers, screens and per-refresh row offsets; it
    // neither configures workarounds nor arms.
    void make(QList<Hit> hits, QList<QRectF> screens = {firstScreen}, QList<qreal> rowOffsets = {0});
    // Arms the three regions and three thumbnails with the test delegate and a tracer that appends
    // to m_trace.
    void armDefault();
    QStringList play(const QList<Step> &steps);

    // The controller is given references to the scheduler and executor, so both must outlive it;
    // cleanup therefore resets them after the controller.
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<TestSupport::VirtualBackgroundExecutor> m_executor;
    std::unique_ptr<Delegate> m_delegate;
    std::unique_ptr<Controller> m_controller;
    // Lines from the tracer passed to arm; arm calls given an empty tracer add nothing here.
    QStringList m_trace;
    // Each drop target the controller asks to show, and a nullopt each time it asks to hide one.
    QList<std::optional<QRectF>> m_shownTargets;
};

void tst_QuartzOverlayPointerInterceptionController::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    // Bound to this scheduler, so queued background work finishes when the scheduler runs.
    m_executor = std::make_unique<TestSupport::VirtualBackgroundExecutor>(*m_scheduler);
    m_delegate = std::make_unique<Delegate>();
    m_trace.clear();
    m_shownTargets.clear();
}

void tst_QuartzOverlayPointerInterceptionController::cleanup()
{
    // Destroyed first, since it was handed the delegate pointer and references to the executor and
    // scheduler.
    m_controller.reset();
    m_delegate.reset();
    m_executor.reset();
    m_scheduler.reset();
}

void tst_QuartzOverlayPointerInterceptionController::make(QList<Hit> hits, QList<QRectF> screens,
                                                          QList<qreal> rowOffsets)
{
    // The same Spaces reader value goes to both the hit reader and the controller, so repair
    // targets and hit answers use one layout.
    const ActiveDesktopReader spaceReader = spaces();
    // Hit answers are handed over in the order given, one per press; the lambda records every
    // shown or hidden drop target.
    m_controller = Controller::create_null(
        std::move(screens), rows(std::move(rowOffsets)),
        [this](const std::optional<QRectF> &target) { m_shownTargets.append(target); }, false,
        MissionControlHitReader::create_null(hitTree(), QList<qint32>(hits.cbegin(), hits.cend()), spaceReader),
        spaceReader, *m_scheduler, *m_executor);
}

void tst_QuartzOverlayPointerInterceptionController::armDefault()
{
    // Regions are armed in this order, which decides which one wins where they overlap.
    m_controller->arm({toggleA, swatchOverB, toggleB}, {thumbA, thumbB, thumbC}, m_delegate.get(),
                      [this](const QString &line) { m_trace.append(line); });
}

// "pass" or "swallow" per step.
QStringList tst_QuartzOverlayPointerInterceptionController::play(const QList<Step> &steps)
{
    QStringList answers;
    for (const Step &step : steps) {
        const QuartzEvent event = eventOf(step);
        // A returned event means let it through; nothing means swallow it.
        const std::optional<QuartzEvent> answer = m_controller->simulate_pointerEvent(step.type, event);
        // The tap never changes an event it lets through.
        if (answer && !(*answer == event)) {
            answers.append(QStringLiteral("changed"));
            continue;
        }
        answers.append(answer ? QStringLiteral("pass") : QStringLiteral("swallow"));
    }
    return answers;
}

void tst_QuartzOverlayPointerInterceptionController::eventSequences_data()
{
    QTest::addColumn<Workarounds>("workarounds");
    QTest::addColumn<QList<Hit>>("hits");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("reported");

    const QStringList pass3{QStringLiteral("pass"), QStringLiteral("pass"), QStringLiteral("pass")};
    const QString swallow = QStringLiteral("swallow");
    const QString pass = QStringLiteral("pass");

    // The release lands 40 points off, outside toggleA's 24-point frame, yet it is still swallowed
    // and reported, because the press already decided the target.
    QTest::newRow("a toggle click is swallowed whole and reported once, on the release")
        << Workarounds() << QList<Hit>{elsewhere}
        << QList<Step>{down(onToggleA), drag(onToggleA + QPointF(3, 1)), up(onToggleA + QPointF(40, 40))}
        << QStringList{swallow, swallow, swallow} << QStringList{QStringLiteral("rename 00A001")};
    // Raw (435, 205) is screen (435, 875), inside swatchOverB, toggleB and thumbB at once.
    QTest::newRow("the first region in armed order wins, and a region wins over a thumbnail")
        << Workarounds() << QList<Hit>{elsewhere} << QList<Step>{down({435, 205}), up({435, 205})}
        << QStringList{swallow, swallow} << QStringList{QStringLiteral("color-choice 00B002")};
    // toggleA spans x 370..394, so x = 394 misses it, and the press is reported as outside in
    // screen coordinates.
    QTest::newRow("a point on a region's maximum edge is outside it")
        << Workarounds() << QList<Hit>{elsewhere} << QList<Step>{down({394, 238}), up({394, 238})}
        << QStringList{pass, pass} << QStringList{QStringLiteral("outside 394,842")};
    // The 11.9-point drag stays under the 12-point threshold, so no drop is reported.
    QTest::newRow("a thumbnail press moved 11.9 points reports nothing")
        << Workarounds() << QList<Hit>{}
        << QList<Step>{down(onThumbA), drag(onThumbA + QPointF(11.9, 0)), up(onThumbA + QPointF(11.9, 0))} << pass3
        << QStringList();
    // The 12-point drag crosses the threshold. The drop is reported at the release, raw (700,
    // 300), which is screen (700, 780).
    QTest::newRow("a thumbnail press moved 12 points reports its drop point")
        << Workarounds() << QList<Hit>{} << QList<Step>{down(onThumbA), drag(onThumbA + QPointF(0, 12)), up({700, 300})}
        << pass3 << QStringList{QStringLiteral("drop 00A001 700,780")};
    // Once the drag has crossed the threshold it stays crossed: after 13 points out and back, the
    // drop is reported at the start, screen (200, 930).
    QTest::newRow("a thumbnail drag back to its start still counts once past 12 points")
        << Workarounds() << QList<Hit>{}
        << QList<Step>{down(onThumbA), drag(onThumbA + QPointF(13, 0)), drag(onThumbA), up(onThumbA)}
        << QStringList{pass, pass, pass, pass} << QStringList{QStringLiteral("drop 00A001 200,930")};
    // The target 250,135 is thumbA's centre in raw coordinates: x 100 + 300/2 = 250, screen y 860
    // + 170/2 = 945, raw 1080 - 945 = 135. The release 1.9 points away is still swallowed.
    QTest::newRow("a click on the background is repaired on version 27")
        << version27Repairs << QList<Hit>{background}
        << QList<Step>{down(onBackground), up(onBackground + QPointF(1.9, 0))} << QStringList{swallow, swallow}
        << QStringList{QStringLiteral("repair 1000,600 -> 250,135")};
    // A release 2 points from the press passes, yet it does not end the suppression, so the next
    // release at the press point is swallowed.
    QTest::newRow("a repair's release 2 points away passes and the next close one is swallowed")
        << version27Repairs << QList<Hit>{background}
        << QList<Step>{down(onBackground), up(onBackground + QPointF(0, 2)), up(onBackground)}
        << QStringList{swallow, pass, swallow} << QStringList{QStringLiteral("repair 1000,600 -> 250,135")};
    // Reported in screen coordinates: raw y 600 becomes 1080 - 600 = 480.
    QTest::newRow("without the repair a background click passes and is reported as outside")
        << Workarounds() << QList<Hit>{background} << QList<Step>{down(onBackground), up(onBackground)}
        << QStringList{pass, pass} << QStringList{QStringLiteral("outside 1000,480")};
    // (700, 500) lies inside the window's raw frame, 600..900 by 400..600, so the click belongs to
    // the window.
    QTest::newRow("a click on a window's own frame passes")
        << version27Repairs << QList<Hit>{window} << QList<Step>{down({700, 500}), up({700, 500})}
        << QStringList{pass, pass} << QStringList{QStringLiteral("outside 700,580")};
    // (950, 500) lies right of the window's frame, so the click is retargeted at thumbA's centre
    // like a background click.
    QTest::newRow("a click beside the window it hit is repaired")
        << version27Repairs << QList<Hit>{window} << QList<Step>{down({950, 500}), up({950, 500})}
        << QStringList{swallow, swallow} << QStringList{QStringLiteral("repair 950,500 -> 250,135")};
    // Only dockAppOpening is on, and the repair is described with dockItem activation.
    QTest::newRow("a click on the Dock is repaired as a Dock item whatever the background switch")
        << Workarounds{MissionControlWorkaround::dockAppOpening} << QList<Hit>{elsewhere}
        << QList<Step>{down(onDock), up(onDock)} << QStringList{swallow, swallow}
        << QStringList{QStringLiteral("repair 900,1090 -> 250,135 dockItem")};
    // With only the background repair on, the Dock click passes; its press is reported as outside
    // at screen y 1080 - 1090 = -10.
    QTest::newRow("a click on the Dock without its repair passes")
        << Workarounds{MissionControlWorkaround::emptyDesktopClick} << QList<Hit>{elsewhere}
        << QList<Step>{down(onDock), up(onDock)} << QStringList{pass, pass}
        << QStringList{QStringLiteral("outside 900,-10")};
    QTest::newRow("other elements are never repaired")
        << version27Repairs << QList<Hit>{elsewhere} << QList<Step>{down(onBackground)} << QStringList{pass}
        << QStringList{QStringLiteral("outside 1000,480")};
    // syntheticEventMarker in the user data marks events the controller posted itself; these pass
    // and reach the delegate not at all, even over toggleA.
    QTest::newRow("our own posted events pass untouched, even on a region")
        << Workarounds() << QList<Hit>{elsewhere}
        << QList<Step>{{QuartzEventType::leftMouseDown, onToggleA, Controller::syntheticEventMarker},
                       {QuartzEventType::leftMouseUp, onToggleA, Controller::syntheticEventMarker}}
        << QStringList{pass, pass} << QStringList();
    // The user's press takes the background answer and is repaired. The following click at
    // thumbA's centre takes the next answer and lands on thumbA as a plain thumbnail click. It
    // passes and adds no report.
    QTest::newRow("a repair's own posted click is classified like the user's")
        << version27Repairs << QList<Hit>{background, elsewhere}
        << QList<Step>{down(onBackground), up(onBackground), down(centreOfA), up(centreOfA)}
        << QStringList{swallow, swallow, pass, pass} << QStringList{QStringLiteral("repair 1000,600 -> 250,135")};
    // Only left-button presses, drags and releases are intercepted; a move and a key press pass
    // even over a region.
    QTest::newRow("mouse moves and keys pass")
        << Workarounds() << QList<Hit>{}
        << QList<Step>{{QuartzEventType::mouseMoved, onToggleA}, {QuartzEventType::keyDown, onToggleA}}
        << QStringList{pass, pass} << QStringList();
}

void tst_QuartzOverlayPointerInterceptionController::eventSequences()
{
    QFETCH(Workarounds, workarounds);
    QFETCH(QList<Hit>, hits);
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, reported);

    make(hits);
    const auto output = m_controller->track_pointerOutput();
    // Workarounds are configured before arming, the same order the other tests use.
    m_controller->configureWorkarounds(workarounds);
    armDefault();
    QCOMPARE(play(steps), answers);

    QStringList delivered;
    for (const OverlayPointerEvent &event : std::as_const(m_delegate->received)) {
        delivered.append(describe(event));
    }
    QCOMPARE(delivered, reported);
    // Every event delivered to the delegate must also appear, in the same order, in the pointer
    // output tracker.
    QCOMPARE(output->events, m_delegate->received);
}

void tst_QuartzOverlayPointerInterceptionController::aCapturedPressReportsItsOwnRegionAfterAReArm()
{
    make({});
    armDefault();
    // This press captures toggleA.
    play({down(onToggleA)});
    // The edit session re-arms in between: A's toggle is now its commit toggle.
    const Region commitA{deskA, toggleA.frame, Region::CommitEdit{}};
    // commitA has toggleA's frame but the CommitEdit kind; no tracer is given.
    m_controller->arm({commitA}, {thumbA}, m_delegate.get(), {});
    QCOMPARE(play({up(onToggleA)}), QStringList{QStringLiteral("swallow")});
    // The release reports toggleA, the region its press captured, not commitA, which is now armed
    // at that spot.
    QCOMPARE(m_delegate->received, QList<OverlayPointerEvent>{OverlayPointerEvents::InteractionHit{toggleA}});
}

void tst_QuartzOverlayPointerInterceptionController::aRepairOnTheSecondScreenTargetsThatDisplaysFirstDesktop()
{
    // Two background answers, one per press, and both screens, so raw (2500, 600) lands on the
    // second screen at screen (2500, 480).
    make({background, background}, {firstScreen, secondScreen});
    m_controller->configureWorkarounds(version27Repairs);
    // Display 2 shows its full-screen Space first: its first ordinary desktop is C at index 0 of the overlay's
    // desktops, the second Space of the window server's list.
    const OverlayDesktopRegion thumbD{DesktopIdentity(QStringLiteral("display:display-2:00D004")),
                                      QRectF(2340, 860, 300, 170), DesktopDisplayPosition{display2, 1}};
    // No interaction regions are armed, only thumbnails.
    m_controller->arm({}, {thumbA, thumbB, thumbC, thumbD}, m_delegate.get(), {});
    play({down({2500, 600}), up({2500, 600})});
    QCOMPARE(m_delegate->received.size(), 1);
    // 2490,135 is thumbD's centre: x 2340 + 150, screen y 860 + 85 = 945, raw 135. thumbD is at
    // index 1 of display-2, the position of that display's first type-0 Space in its Spaces list.
    QCOMPARE(describe(m_delegate->received.first()), QStringLiteral("repair 2500,600 -> 2490,135"));

    // Nothing to aim at on a screen without thumbnails: the click passes unreported.
    m_controller->arm({}, {thumbA, thumbB}, m_delegate.get(), [this](const QString &line) { m_trace.append(line); });
    // With no display-2 thumbnail armed the repair has no target, so the press passes and only a
    // trace line records it.
    QCOMPARE(play({down({2500, 600})}), QStringList{QStringLiteral("pass")});
    QCOMPARE(m_delegate->received.size(), 1);
    QVERIFY(m_trace.contains(QStringLiteral("[pointer] empty-desktop-target unavailable at=2500,480")));
}

void tst_QuartzOverlayPointerInterceptionController::disarmedTheTapLetsEverythingThroughWithoutAHitTest()
{
    // The background answers only the first hit test: if the disarmed press asked, the armed one finds something
    // else, which is never repaired.
    make({background, elsewhere});
    m_controller->configureWorkarounds(version27Repairs);
    armDefault();
    m_controller->disarm();
    QCOMPARE(
        play({down(onToggleA), up(onToggleA), down(onBackground), up(onBackground)}),
        (QStringList{QStringLiteral("pass"), QStringLiteral("pass"), QStringLiteral("pass"), QStringLiteral("pass")}));
    QVERIFY(m_delegate->received.isEmpty());

    armDefault();
    // The armed press gets the first, background answer, so the disarmed presses took none.
    QCOMPARE(play({down(onBackground)}), QStringList{QStringLiteral("swallow")});
}

void tst_QuartzOverlayPointerInterceptionController::theTapIsMadeOnceAndReEnabledByEveryArm()
{
    // The stub counts tap creations, live taps and enables, and can be told to fail creation.
    auto quartz = std::make_shared<StubbedOverlayPointerQuartzAPI>();
    quartz->creationFails = true;
    const ActiveDesktopReader spaceReader = spaces();
    // Built directly rather than through make, so that the Quartz stub can be injected.
    Controller controller(
        std::make_shared<AppKitScreenFrameReader>(AppKitScreenFrameReader::create_null({firstScreen})), rows({0}),
        [this](const std::optional<QRectF> &target) { m_shownTargets.append(target); }, false,
        MissionControlHitReader::create_null({}, {}, spaceReader), spaceReader, quartz, *m_scheduler, *m_executor);
    const auto log = [this](const QString &line) { m_trace.append(line); };

    controller.arm({toggleA}, {}, m_delegate.get(), log);
    // A failed creation is traced, and the next arm tries again.
    QCOMPARE(m_trace.last(), QStringLiteral("[pointer] tap install failed"));
    quartz->creationFails = false;
    controller.arm({toggleA}, {}, m_delegate.get(), log);
    QCOMPARE(m_trace.last(), QStringLiteral("[pointer] tap installed"));
    controller.disarm();
    controller.arm({toggleB}, {}, m_delegate.get(), log);
    // Creation succeeded once, in the second arm. The arm after disarm re-enables that same tap,
    // giving two enables and one live tap.
    QCOMPARE(quartz->createdTaps, 1);
    QCOMPARE(quartz->liveTaps, 1);
    QCOMPARE(quartz->enables, 2);
    // The tap asks for exactly these five event types.
    QCOMPARE(quartz->eventsOfInterest,
             quartzEventMaskBit(QuartzEventType::leftMouseDown) | quartzEventMaskBit(QuartzEventType::leftMouseUp) |
                 quartzEventMaskBit(QuartzEventType::mouseMoved) |
                 quartzEventMaskBit(QuartzEventType::leftMouseDragged) | quartzEventMaskBit(QuartzEventType::keyDown));
}

void tst_QuartzOverlayPointerInterceptionController::armingTheSameRegionsTracesOnce()
{
    make({});
    const auto output = m_controller->track_pointerOutput();
    armDefault();
    armDefault();
    m_controller->disarm();
    m_controller->disarm();
    // The trace shows 3 regions and 3 desktops armed, one tap install and one disarm.
    QCOMPARE(m_trace, (QStringList{QStringLiteral("[pointer] armed rename=3 desktop=3"),
                                   QStringLiteral("[pointer] tap installed"), QStringLiteral("[pointer] disarmed")}));
    // The tracker records both arm calls but only one distinct arming, and the second disarm adds
    // nothing because the controller was already disarmed.
    QCOMPARE(output->armedRegions.size(), 2);
    QCOMPARE(output->distinctArmings.size(), 1);
    QCOMPARE(output->disarmCount, 1);
}

void tst_QuartzOverlayPointerInterceptionController::configuringTheWorkaroundsClearsASuppressedRelease()
{
    make({background});
    m_controller->configureWorkarounds(version27Repairs);
    armDefault();
    // The repair swallows this press and holds back its nearby release.
    play({down(onBackground)});
    m_controller->configureWorkarounds({});
    // Reconfiguring dropped that pending suppression, so the release passes.
    QCOMPARE(play({up(onBackground)}), QStringList{QStringLiteral("pass")});
}

void tst_QuartzOverlayPointerInterceptionController::traceLinesTellWhatEachPressWasTakenFor()
{
    // Every press asks the hit test, also those on a region or a thumbnail.
    make({elsewhere, elsewhere, elsewhere, background});
    m_controller->configureWorkarounds(version27Repairs);
    armDefault();
    m_trace.clear();
    // The four presses take the four hit answers in order: elsewhere for the first three,
    // background for the last.
    play({down(onToggleA), up(onToggleA), down(onThumbA), drag(onThumbA + QPointF(0, 20)),
          up(onThumbA + QPointF(0, 20)), down({1000.7, 600.2}), down(onBackground)});
    // Trace lines carry full identities and, unlike the delegate's repair event, screen
    // coordinates: the repair runs from 1000,480 to thumbA's centre 250,945.
    const QString a = deskA.rawValue();
    const QString b = deskB.rawValue();
    // dx and dy are the point's signed offset from a region's nearer edges, truncated. For the
    // press at (200, 930), toggleA spans x 370..394 and y 830..854, so dx = 200 - 370 = -170 and
    // dy = 930 - 854 = 76. Raw (1000.7, 600.2) becomes screen (1000.7, 479.8), printed 1000,479.
    // Its offsets from toggleB's right edge 466 and top 866 give 534 and -386.
    QCOMPARE(m_trace,
             (QStringList{
                 QStringLiteral("[pointer] rename-owned id=") + a + QStringLiteral(" at=382,842"),
                 QStringLiteral("[pointer] rename-trigger id=") + a + QStringLiteral(" at=382,842"),
                 QStringLiteral("[pointer] desktop-owned id=") + a + QStringLiteral(" at=200,930 nearestRename=") + a +
                     QStringLiteral(" dx=-170 dy=76"),
                 QStringLiteral("[reorder] threshold id=") + a + QStringLiteral(" start=200,930"),
                 QStringLiteral("[reorder] drop id=") + a + QStringLiteral(" at=200,910"),
                 QStringLiteral("[pointer] empty-desktop-candidate enabled=true decision=false raw=1000,600 "
                                "appKit=1000,479 identifier=mc.spaces.add role=AXButton hitError=0 hitFrame=nil "
                                "chain=[0:role=AXButton,subrole=nil,id=mc.spaces.add,title=nil]"),
                 QStringLiteral("[pointer] passthrough at=1000,479 nearestRename=") + b +
                     QStringLiteral(":dx=534:dy=-386 nearestDesktop=") + b +
                     QStringLiteral(":dx=280:dy=-380 armedRename=3 armedDesktop=3"),
                 QStringLiteral("[pointer] empty-desktop-candidate enabled=true decision=true raw=1000,600 "
                                "appKit=1000,480 identifier=mc.display role=AXGroup hitError=0 hitFrame=nil "
                                "chain=[0:role=AXGroup,subrole=nil,id=mc.display,title=nil]"),
                 QStringLiteral("[pointer] mission-control-repair from=1000,480 to=250,945 activation=none"),
             }));
}

void tst_QuartzOverlayPointerInterceptionController::aWindowDroppedBesideTheStripIsHeldUntilThePreview()
{
    // Two row readings, offset 0 and then offset 100.
    make({window}, {firstScreen}, {0, 100});
    // Tracks the drag and release events the controller posts itself for the native drop.
    const auto posted = m_controller->track_nativeDropEvents();
    m_controller->configureWorkarounds({MissionControlWorkaround::nativeDesktopDrop});
    armDefault();
    // The first refresh reads the unmoved row; runUntilIdle lets that background read finish.
    m_controller->refreshNativeDrop({});
    m_scheduler->runUntilIdle();

    // The window is picked up at (700, 500) and let go in the left drop zone (screen x 352..552, y 900..1020).
    QCOMPARE(play({down({700, 500}), drag({400, 130}), up({400, 130})}),
             (QStringList{QStringLiteral("pass"), QStringLiteral("pass"), QStringLiteral("swallow")}));
    // The shown target is tile-sized, 200 x 120 at screen y 900..1020, and ends 8 points left of
    // the first tile at x 560. The release at screen (400, 950) falls inside it.
    QCOMPARE(m_shownTargets.last(), std::optional<QRectF>(QRectF(352, 900, 200, 120)));
    using Posted = NativeDropEventOutputTracker::Event;
    // While the release is held, the controller has posted one drag at the drop point.
    QCOMPARE(posted->events, (QList<Posted>{Posted{QuartzEventType::leftMouseDragged, QPointF(400, 130)}}));

    // The next reading shows the row moved aside: the held release completes the drop where it happened.
    m_controller->refreshNativeDrop({});
    m_scheduler->runUntilIdle();
    // The held release is posted at the drop point, after the earlier drag.
    QCOMPARE(posted->events, (QList<Posted>{Posted{QuartzEventType::leftMouseDragged, QPointF(400, 130)},
                                            Posted{QuartzEventType::leftMouseUp, QPointF(400, 130)}}));
    // A nullopt means the drop target was hidden.
    QCOMPARE(m_shownTargets.last(), std::optional<QRectF>());
    // The press on a window is no click on the overlay: it was reported as outside, the release not at all.
    QCOMPARE(m_delegate->received.size(), 1);
}

void tst_QuartzOverlayPointerInterceptionController::aHeldReleaseGoesBackAtTheDeadlineWithoutFurtherEvents()
{
    make({window});
    const auto posted = m_controller->track_nativeDropEvents();
    m_controller->configureWorkarounds({MissionControlWorkaround::nativeDesktopDrop});
    armDefault();
    m_controller->refreshNativeDrop({});
    m_scheduler->runUntilIdle();
    play({down({700, 500}), drag({400, 130}), up({400, 130})});
    // One posted drag; the release is being held.
    QCOMPARE(posted->events.size(), 1);

    // 1999 ms later nothing more has been posted; the next millisecond reaches the deadline.
    m_scheduler->advanceBy(1999ms);
    QCOMPARE(posted->events.size(), 1);
    m_scheduler->advanceBy(1ms);
    using Posted = NativeDropEventOutputTracker::Event;
    // No second reading was taken, so the release posted at the deadline is at the press point
    // (700, 500), not at the drop point.
    QCOMPARE(posted->events.last(), (Posted{QuartzEventType::leftMouseUp, QPointF(700, 500)}));
    QCOMPARE(m_shownTargets.last(), std::optional<QRectF>());
}

void tst_QuartzOverlayPointerInterceptionController::aStripReadingThatOutlivesADisarmIsDropped()
{
    make({window});
    m_controller->configureWorkarounds({MissionControlWorkaround::nativeDesktopDrop});
    armDefault();
    bool done = false;
    // The callback reports that the refresh finished, even though its reading is discarded.
    m_controller->refreshNativeDrop([&done] { done = true; });
    // Disarm and re-arm happen before the queued read runs, so its result belongs to an earlier
    // arming.
    m_controller->disarm();
    armDefault();
    m_scheduler->runUntilIdle();
    QVERIFY(done);
    // No rows known: a window picked up and dropped beside the strip is not held.
    QCOMPARE(play({down({700, 500}), drag({400, 130}), up({400, 130})}),
             (QStringList{QStringLiteral("pass"), QStringLiteral("pass"), QStringLiteral("pass")}));
}

// Runs the tests with a QCoreApplication instead of a GUI application.
QTEST_GUILESS_MAIN(tst_QuartzOverlayPointerInterceptionController)
#include "tst_QuartzOverlayPointerInterceptionController.moc"
