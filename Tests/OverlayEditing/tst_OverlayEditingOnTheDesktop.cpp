/*
 * Runs the editing road end to end over a simulated desktop. The real interaction session, pointer
 * interception and edit session controllers sit on system API wrappers around
 * PlatformHost::SimulatedDesktop; the owner, runtime and settings come from the fakes. Rig builds
 * that stack with Mission Control open and a line edit standing in for the overlay's text field,
 * and adds helpers that turn overlay layout points into the desktop's coordinates. Tests click,
 * type and drag through the simulated event system and run the virtual scheduler. They then check
 * journal lines, posted events, Dock presses, activations and the desktop's spaces.
 */
#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/MissionControl/MissionControlHitReader.h"
#include "QuilletKit/Overlay/Editing/AppKitOverlayInteractionSessionController.h"
#include "QuilletKit/Overlay/Editing/OverlayEditSessionController.h"
#include "QuilletKit/Overlay/Editing/QuartzOverlayPointerInterceptionController.h"
#include "QuilletKit/Platform/ScreenGeometry.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"
#include "QuilletKit/System/AppKitScreenSource.h"
#include "QuilletKit/System/SystemDesktopSpaceAPI.h"
#include "QuilletKit/System/SystemDockAccessibilityAPI.h"
#include "QuilletKit/System/SystemDockActivationAPI.h"
#include "QuilletKit/System/SystemMissionControlHitAccessibilityAPI.h"
#include "QuilletKit/System/SystemMissionControlRepairAPI.h"
#include "QuilletKit/System/SystemOverlayInteractionQuartzAPI.h"
#include "QuilletKit/System/SystemOverlayInteractionSystemAPI.h"
#include "QuilletKit/System/SystemOverlayPointerQuartzAPI.h"

#include "EditingFakes.h"
#include "Support/LogCapture.h"
#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include "PlatformHost/KeyCodes.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QLineEdit>
#include <QtTest>

using namespace QuilletKit;
using namespace EditingFakes;
using namespace std::chrono_literals;

namespace {

// The overlay's text field as far as these tests need it: a line edit bound to the draft, which submits on Return.
class TextField final : public QLineEdit
{
public:
    // Keeps the field and the draft in step both ways. setText does not emit textEdited, so
    // copying the draft in does not feed back into updateDraftName, and text already equal to the
    // draft is left untouched.
    explicit TextField(OverlayCoordinator &coordinator)
    {
        connect(&coordinator, &OverlayCoordinator::draftNameChanged, this, [this, &coordinator] {
            if (text() != coordinator.draftName()) {
                setText(coordinator.draftName());
            }
        });
        connect(this, &QLineEdit::textEdited, &coordinator,
                [&coordinator](const QString &text) { coordinator.updateDraftName(text); });
        // Return commits only while an edit is open; with none, the press does nothing.
        connect(this, &QLineEdit::returnPressed, &coordinator, [&coordinator] {
            if (const std::optional<DesktopIdentity> editing = coordinator.activeEditIdentity()) {
                coordinator.requestEditCommit(*editing, OverlayEditCommitReason::submit);
            }
        });
    }
};

// Builds one display with three desktops of one window each and a Dock height of 60. The version
// is passed through to the generated scenario.
PlatformHost::Scenario scenario(int operatingSystemMajorVersion)
{
    PlatformHost::GeneratorOptions options;
    options.displays = 1;
    options.desktopsPerDisplay = 3;
    options.windowsPerDesktop = 1;
    options.dockHeight = 60;
    options.operatingSystemMajorVersion = operatingSystemMajorVersion;
    PlatformHost::Scenario made = PlatformHost::Scenario::generate(options);
    // Start on the last desktop, so that a switch to the first one shows.
    made.displays.first().currentSpace = 2;
    return made;
}

// The whole editing road over the simulated desktop, as the composition root builds it, with the runtime's part
// recorded: Mission Control is open on one display of three desktops, with the Dock below.
class Rig
{
public:
    // Members are initialised in declaration order, not in the order written here. scheduler is
    // declared before desktop, so desktop gets a constructed scheduler, and coordinator, runtime
    // and interaction come after settings and journal.
    explicit Rig(int operatingSystemMajorVersion)
        : desktop(scenario(operatingSystemMajorVersion), scheduler)
        , executor(scheduler)
        , coordinator(settings, {})
        , runtime(coordinator, scheduler, journal)
        , interaction(
              AppKitOverlayInteractionSessionController::SystemInterfaces{
                  std::make_shared<SystemDockActivationAPI>(desktop),
                  std::make_shared<SystemOverlayInteractionSystemAPI>(desktop),
                  std::make_shared<SystemOverlayInteractionQuartzAPI>(desktop),
                  std::make_shared<SystemMissionControlRepairAPI>(desktop)},
              scheduler, {})
    {
        const ActiveDesktopReader spaces(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer()));
        pointer = std::make_unique<QuartzOverlayPointerInterceptionController>(
            std::make_shared<AppKitScreenFrameReader>(std::make_shared<AppKitScreenSource>(desktop)),
            DockMissionControlAccessibilitySnapshotReader(std::make_shared<SystemDockAccessibilityAPI>(desktop),
                                                          operatingSystemMajorVersion),
            [this](const std::optional<QRectF> &target) { shownDropTargets.append(target); },
            operatingSystemMajorVersion == 27,
            MissionControlHitReader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop), spaces), spaces,
            std::make_shared<SystemOverlayPointerQuartzAPI>(desktop), scheduler, executor);
        // The Owner moves into the edit session. owner keeps a non-owning pointer for reading
        // snapshots.
        auto ownerOfSession = std::make_unique<Owner>(coordinator, scheduler, journal);
        owner = ownerOfSession.get();
        editSession = std::make_unique<OverlayEditSessionController>(coordinator, std::move(ownerOfSession),
                                                                     interaction, *pointer, scheduler);
        field.show();
        // The field's window becomes the application's key window, so keystrokes sent to the
        // application go to the field.
        desktop.application().makeKeyWindow(field.windowHandle());
        desktop.openMissionControl();
        // visibleTop is the top of the first display's visible frame as maxY gives it. raw() and
        // present() flip y around it.
        visibleTop = ScreenGeometry::maxY(desktop.scenario().displays.first().visibleFrame);
    }

    // The overlay's desktops, one per thumbnail, framed as the thumbnail frame service frames them.
    void present()
    {
        // Each thumbnail becomes one desktop labelled "Desktop N", with N = spaceIndex + 1. It is
        // identified by its display's UUID and managed space id and coloured with slot-black.
        const PlatformHost::Scenario live = desktop.scenario();
        QList<OverlayDesktop> desktops;
        for (const PlatformHost::MissionControlThumbnail &thumbnail : desktop.missionControlThumbnails()) {
            const QString display = PlatformHost::Screens::uuidString(live.displays.at(thumbnail.displayIndex).uuid);
            const QRectF &raw = thumbnail.accessibilityFrame;
            const QString label = QStringLiteral("Desktop %1").arg(thumbnail.spaceIndex + 1);
            // x, width and height are kept and y is flipped. With visibleTop 900 and a thumbnail
            // whose bottom is at 300, the overlay frame's y is 600.
            desktops.append(OverlayDesktop(label, label, thumbnail.spaceIndex,
                                           QRectF(raw.x(), visibleTop - raw.bottom(), raw.width(), raw.height()),
                                           DesktopDisplayPosition{display, thumbnail.spaceIndex},
                                           OverlayDesktop::DisplaySource::default_,
                                           OverlayDesktop::AttentionState::normal, OverlayDesktop::RenderMode::standard,
                                           DesktopIdentityResolution::resolved(DesktopIdentity::onDisplay(
                                               display, QString::number(thumbnail.managedSpaceId))),
                                           DesktopOverlayColorSelection::fromSlot(
                                               DesktopPalette::defaultPalette().slot(QStringLiteral("slot-black")))));
        }
        coordinator.show(desktops, DesktopPalette::defaultPalette());
        const OverlayEditSessionSnapshot snapshot = owner->currentOverlaySnapshot();
        // As in the unit tests, the controller is synced from the owner's snapshot with
        // interception allowed.
        editSession->syncPresentedOverlay(snapshot.desktops, snapshot.layouts, true);
    }

    // Turns an overlay point into a desktop point, the inverse of the flip in present(): y 600
    // with visibleTop 900 becomes y 300.
    QPointF raw(const QPointF &point) const { return {point.x(), visibleTop - point.y()}; }

    // Copies the current layouts into m_layouts so the returned reference outlives the local list.
    // The next call replaces that copy, so each reference is good only until then. An index past
    // the end gives a static empty layout.
    const OverlayDesktopLayout &layout(int index) const
    {
        static const OverlayDesktopLayout none;
        const QList<OverlayDesktopLayout> layouts = owner->currentOverlaySnapshot().layouts;
        m_layouts = layouts;
        return index < m_layouts.size() ? m_layouts.at(index) : none;
    }
    // Centre of that desktop's edit toggle, in desktop coordinates for simulate_click.
    QPointF toggle(int index) const { return raw(layout(index).editToggleFrame.center()); }
    QPointF swatch(int index, const QString &slotID) const
    {
        for (const OverlayDesktopLayout::ColorSlotFrame &swatch :
             layout(index).colorSlotFrames(DesktopPalette::defaultPalette().slots)) {
            if (swatch.slot.id == slotID) {
                return raw(swatch.frame.center());
            }
        }
        // With no swatch of that slot id, the click lands at (0, 0).
        return {};
    }
    // A point where the window manager finds Mission Control's background, outside the Dock.
    QPointF background()
    {
        const MissionControlHitReader hits(
            std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop),
            ActiveDesktopReader(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer())));
        // The search area is the first thumbnail united with the first display's frame from the
        // computed Mission Control layout.
        const QRectF display = desktop.missionControlThumbnails().first().accessibilityFrame.united(
            PlatformHost::MissionControlLayout::compute(desktop.scenario()).displays.first().display);
        const QRectF dock = desktop.dock().layout().strip;
        // Steps 16 in each direction, starting 2 in from the top-left corner. It returns the first
        // point outside the Dock strip that the hit reader reports as background, or (0, 0) when
        // none is found.
        for (qreal y = display.top() + 2; y < display.bottom(); y += 16) {
            for (qreal x = display.left() + 2; x < display.right(); x += 16) {
                const QPointF point(x, y);
                if (!dock.contains(point) && hits.hit(point).kind() == MissionControlPointerHit::background) {
                    return point;
                }
            }
        }
        return {};
    }
    // Centre of the first Dock item; the Dock test expects the later press to be item 0.
    QPointF dockItem() { return desktop.dock().layout().items.first().frame.center(); }
    // Raw identity of the desktop at that layout index; renames() uses it to fill the @N
    // placeholders.
    QString identity(int index) const { return layout(index).desktop.identity().identity()->rawValue(); }
    int currentSpace() const { return desktop.scenario().displays.first().currentSpace; }

    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop;
    TestSupport::VirtualBackgroundExecutor executor;
    QStringList journal;
    NoSettings settings;
    OverlayCoordinator coordinator;
    Runtime runtime;
    QList<std::optional<QRectF>> shownDropTargets;
    AppKitOverlayInteractionSessionController interaction;
    std::unique_ptr<QuartzOverlayPointerInterceptionController> pointer;
    Owner *owner = nullptr;
    std::unique_ptr<OverlayEditSessionController> editSession;
    TextField field{coordinator};
    qreal visibleTop = 0;

private:
    // Backs the references layout() returns. It is mutable so the const helpers can refresh it.
    mutable QList<OverlayDesktopLayout> m_layouts;
};

// Keeps journal order and adds a line once, even when it matches several prefixes.
QStringList linesStartingWith(const QStringList &journal, const QStringList &prefixes)
{
    QStringList lines;
    for (const QString &line : journal) {
        for (const QString &prefix : prefixes) {
            if (line.startsWith(prefix)) {
                lines.append(line);
                break;
            }
        }
    }
    return lines;
}

} // namespace

class tst_OverlayEditingOnTheDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renames_data();
    void renames();
    void aToggleClickNeverReachesMissionControl();
    void clickRepairsOnlyOnVersion27_data();
    void clickRepairsOnlyOnVersion27();
    void aClickOnTheDockPressesItsItemWhenTheSessionEnds();
    void handingBackRetriesTheDockAtMostFiveTimes_data();
    void handingBackRetriesTheDockAtMostFiveTimes();
    void aWindowDroppedBesideTheStrip_data();
    void aWindowDroppedBesideTheStrip();
};

void tst_OverlayEditingOnTheDesktop::renames_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("applicationMayActivate");
    QTest::addColumn<QStringList>("effects");

    // In expected lines, @0, @1 and @2 stand for the identities of layouts 0 to 2, filled in by
    // renames(). applicationMayActivate set to false prohibits activation, so the field's
    // application never takes the keyboard.
    QTest::newRow("typed with both key paths, committed by Return")
        << QStringLiteral("click toggle 0; type Work; key Return") << true
        << QStringList{QStringLiteral("store @0 'Work' submit"), QStringLiteral("outcome submitted @0 'Work'")};
    QTest::newRow("typed while Mission Control keeps the keyboard, committed by Return")
        << QStringLiteral("click toggle 0; type Work; key Return") << false
        << QStringList{QStringLiteral("store @0 'Work' submit"), QStringLiteral("outcome submitted @0 'Work'")};
    QTest::newRow("a second toggle click commits")
        << QStringLiteral("click toggle 1; type Mail; click toggle 1") << true
        << QStringList{QStringLiteral("store @1 'Mail' submit"), QStringLiteral("outcome submitted @1 'Mail'")};
    QTest::newRow("Mission Control hiding commits")
        << QStringLiteral("click toggle 0; type Work; hide") << true
        << QStringList{QStringLiteral("store @0 'Work' missionControlHidden"),
                       QStringLiteral("outcome missionControlHidden"), QStringLiteral("outcome ended")};
    QTest::newRow("a swatch click keeps the edit open")
        << QStringLiteral("click toggle 2; type Wo; click swatch 2 slot-teal; type rk; key Return") << true
        << QStringList{QStringLiteral("colour @2 slot-teal"), QStringLiteral("store @2 'Work' submit"),
                       QStringLiteral("outcome submitted @2 'Work'")};
}

// Steps separated by ";": click toggle N, click swatch N SLOT, type TEXT, key NAME, hide. Every step runs the
// desktop until nothing is left to do.
void tst_OverlayEditingOnTheDesktop::renames()
{
    QFETCH(QString, script);
    QFETCH(bool, applicationMayActivate);
    QFETCH(QStringList, effects);

    TestSupport::LogCapture log;
    Rig rig(26);
    if (!applicationMayActivate) {
        rig.desktop.application().setActivationPolicy(PlatformHost::ActivationPolicy::Prohibited);
    }
    rig.editSession->beginSession();
    rig.present();
    // Pieces are not filtered for emptiness here, so a script must not end with ";".
    for (const QString &step : script.split(QLatin1Char(';'))) {
        const QStringList words = step.trimmed().split(QLatin1Char(' '));
        // hide closes Mission Control first, then ends the session with missionControlHidden.
        if (words.at(0) == QLatin1String("hide")) {
            rig.desktop.closeMissionControl();
            rig.editSession->endSession(OverlayEditSessionEndReason::missionControlHidden, {});
        } else if (words.at(0) == QLatin1String("type")) {
            rig.desktop.events().simulate_typing(words.at(1));
        } else if (words.at(0) == QLatin1String("key")) {
            rig.desktop.events().simulate_keyStroke(*PlatformHost::keyStrokeForName(words.at(1)));
        } else if (words.at(1) == QLatin1String("toggle")) {
            rig.desktop.events().simulate_click(rig.toggle(words.at(2).toInt()));
        } else {
            rig.desktop.events().simulate_click(rig.swatch(words.at(2).toInt(), words.at(3)));
        }
        rig.scheduler.runUntilIdle();
    }

    QStringList expected;
    for (QString line : effects) {
        // Only @0 to @2 are replaced, one per desktop of the scenario.
        for (int index = 0; index < 3; ++index) {
            line.replace(QStringLiteral("@%1").arg(index), rig.identity(index));
        }
        expected.append(line);
    }
    // Keeps stores, colours, submitted and hidden outcomes and the ended outcome; "outcome
    // beganEditing" and session lines are left out.
    const QStringList kept{QStringLiteral("store"), QStringLiteral("colour"), QStringLiteral("outcome submitted"),
                           QStringLiteral("outcome missionControl"), QStringLiteral("outcome ended")};
    QCOMPARE(linesStartingWith(rig.journal, kept), expected);
    // Typed names never reach the log.
    QVERIFY2(log.lines().filter(QStringLiteral("Wo")).isEmpty(), qPrintable(log.lines().join(QLatin1Char('\n'))));
}

void tst_OverlayEditingOnTheDesktop::aToggleClickNeverReachesMissionControl()
{
    Rig rig(26);
    rig.editSession->beginSession();
    rig.present();
    // Tracking starts after the overlay is shown, so only the toggle click's delivery is checked.
    const auto delivered = rig.desktop.events().track_deliveredEvents();
    rig.desktop.events().simulate_click(rig.toggle(1));
    rig.scheduler.runUntilIdle();

    // No event reached Mission Control; it stays open while the edit of desktop 1 begins.
    QVERIFY(delivered->items().isEmpty());
    QVERIFY(rig.desktop.isMissionControlOpen());
    QCOMPARE(rig.coordinator.activeEditIdentity(), std::optional(DesktopIdentity(rig.identity(1))));
    QCOMPARE(linesStartingWith(rig.journal, {QStringLiteral("outcome")}),
             QStringList{QStringLiteral("outcome beganEditing ") + rig.identity(1)});
    // The application took the keyboard for the text field.
    QVERIFY(rig.desktop.application().isActive());
}

void tst_OverlayEditingOnTheDesktop::clickRepairsOnlyOnVersion27_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("repaired");

    QTest::newRow("version 26") << 26 << false;
    QTest::newRow("version 27") << 27 << true;
    QTest::newRow("version 28") << 28 << false;
}

void tst_OverlayEditingOnTheDesktop::clickRepairsOnlyOnVersion27()
{
    QFETCH(int, version);
    QFETCH(bool, repaired);

    Rig rig(version);
    const auto posted = rig.desktop.events().track_postedEvents();
    rig.editSession->beginSession();
    rig.present();
    // Centre of the first thumbnail, where a repaired click is posted.
    const QPointF firstThumbnail = rig.desktop.missionControlThumbnails().first().accessibilityFrame.center();
    rig.desktop.events().simulate_click(rig.background());
    rig.scheduler.runUntilIdle();

    // Either way the click ends Mission Control; repaired, it lands on the first desktop instead of staying put.
    QVERIFY(!rig.desktop.isMissionControlOpen());
    // The scenario starts on space 2, so a repaired click moves to 0 and an unrepaired one leaves
    // 2.
    QCOMPARE(rig.currentSpace(), repaired ? 0 : 2);
    bool clickedTheFirstDesktop = false;
    for (const PlatformHost::PostedEvent &event : posted->items()) {
        // Any posted event at that centre counts.
        clickedTheFirstDesktop = clickedTheFirstDesktop || event.event.location == firstThumbnail;
    }
    QCOMPARE(clickedTheFirstDesktop, repaired);
}

void tst_OverlayEditingOnTheDesktop::aClickOnTheDockPressesItsItemWhenTheSessionEnds()
{
    Rig rig(27);
    const auto presses = rig.desktop.dock().track_presses();
    rig.editSession->beginSession();
    rig.present();
    rig.desktop.events().simulate_click(rig.dockItem());
    rig.scheduler.runUntilIdle();
    // The click went to the first desktop; the Dock has not seen it yet.
    QCOMPARE(rig.currentSpace(), 0);
    QVERIFY(presses->items().isEmpty());

    // Ending the session releases the held Dock click as one press of item 0, made through
    // accessibility.
    rig.editSession->endSession(OverlayEditSessionEndReason::missionControlHidden, {});
    rig.scheduler.runUntilIdle();
    QCOMPARE(presses->items().size(), 1);
    QCOMPARE(presses->items().first().index, 0);
    QVERIFY(presses->items().first().viaAccessibility);
}

void tst_OverlayEditingOnTheDesktop::handingBackRetriesTheDockAtMostFiveTimes_data()
{
    QTest::addColumn<PlatformHost::ActivationAnswer>("dockAnswer");
    QTest::addColumn<int>("activations");

    // The default answer gives one activation, and a refusal also stops after one. An accepted
    // activation that leaves the application in front is repeated up to five requests in all.
    QTest::newRow("the Dock takes the front at once") << PlatformHost::ActivationAnswer{} << 1;
    QTest::newRow("the Dock refuses") << PlatformHost::ActivationAnswer{false, std::nullopt} << 1;
    QTest::newRow("the Dock accepts but we stay in front") << PlatformHost::ActivationAnswer{true, std::nullopt} << 5;
}

void tst_OverlayEditingOnTheDesktop::handingBackRetriesTheDockAtMostFiveTimes()
{
    QFETCH(PlatformHost::ActivationAnswer, dockAnswer);
    QFETCH(int, activations);

    Rig rig(26);
    // The answer is set for the Dock before the session begins, so every hand-back activation
    // receives it.
    rig.desktop.workspace().setActivationAnswer(QStringLiteral("com.apple.dock"), dockAnswer);
    const auto requests = rig.desktop.workspace().track_activations();
    rig.editSession->beginSession();
    rig.present();
    rig.desktop.events().simulate_click(rig.toggle(0));
    rig.scheduler.runUntilIdle();
    rig.desktop.events().simulate_typing(QStringLiteral("Work"));
    rig.desktop.events().simulate_keyStroke(*PlatformHost::keyStrokeForName(QStringLiteral("Return")));
    rig.scheduler.runUntilIdle();

    QCOMPARE(requests->items().size(), activations);
    // Handing the keyboard back is never taken for a lost focus.
    QCOMPARE(linesStartingWith(rig.journal, {QStringLiteral("outcome")}),
             (QStringList{QStringLiteral("outcome beganEditing ") + rig.identity(0),
                          QStringLiteral("outcome submitted ") + rig.identity(0) + QStringLiteral(" 'Work'")}));
}

void tst_OverlayEditingOnTheDesktop::aWindowDroppedBesideTheStrip_data()
{
    // previewDelay is how long the simulated Mission Control waits before showing its insertion
    // preview. desktopsAfterwards is 4 when the window opens a new desktop and 3 when it does not.
    QTest::addColumn<Concurrency::Duration>("previewDelay");
    QTest::addColumn<int>("desktopsAfterwards");

    QTest::newRow("the preview shows: the release is held, then completes the drop")
        << Concurrency::Duration(300ms) << 4;
    QTest::newRow("no preview within 2 seconds: the release goes back where the drag began")
        << Concurrency::Duration(5s) << 3;
}

void tst_OverlayEditingOnTheDesktop::aWindowDroppedBesideTheStrip()
{
    QFETCH(Concurrency::Duration, previewDelay);
    QFETCH(int, desktopsAfterwards);

    Rig rig(27);
    rig.desktop.missionControlInput().setInsertionPreviewDelay(previewDelay);
    // Native drops are switched on as a workaround, and one refresh runs before the drag.
    rig.pointer->configureWorkarounds({MissionControlWorkaround::nativeDesktopDrop});
    rig.editSession->beginSession();
    rig.present();
    rig.pointer->refreshNativeDrop({});
    rig.scheduler.runUntilIdle();

    // Pick up the current desktop's window and let it go just right of the row of thumbnails.
    const PlatformHost::MissionControlLayout mission =
        PlatformHost::MissionControlLayout::compute(rig.desktop.scenario());
    const QPointF window = mission.displays.first().windows.first().frame.center();
    const QRectF lastTile = rig.desktop.missionControlThumbnails().last().accessibilityFrame;
    const QPointF beside(lastTile.right() + 30, lastTile.center().y());
    const auto posted = rig.pointer->track_nativeDropEvents();
    // Only pending work runs until the simulated events are all handled. By then the drag alone
    // has been posted and the release is still held.
    rig.desktop.events().simulate_drag(window, beside);
    rig.scheduler.runPending();
    while (rig.desktop.events().pendingCount() > 0) {
        rig.scheduler.runPending();
    }
    QCOMPARE(posted->events.size(), 1);
    QCOMPARE(posted->events.first().type, QuartzEventType::leftMouseDragged);

    // The runtime reads the rows again after each overlay refresh.
    for (int tick = 0; tick < 30; ++tick) {
        rig.scheduler.advanceBy(100ms);
        rig.pointer->refreshNativeDrop({});
    }
    rig.scheduler.runUntilIdle();

    QCOMPARE(posted->events.size(), 2);
    QCOMPARE(posted->events.last().type, QuartzEventType::leftMouseUp);
    // With the preview, the release is posted beside the strip and a fourth desktop appears.
    // Without it, the release goes back to the window's centre where the drag began, and the count
    // stays 3.
    QCOMPARE(posted->events.last().location, desktopsAfterwards == 4 ? beside : window);
    QCOMPARE(rig.desktop.scenario().displays.first().spaces.size(), desktopsAfterwards);
    // After the release, the last drop target reported is empty.
    QCOMPARE(rig.shownDropTargets.last(), std::optional<QRectF>());
}

// QTEST_MAIN creates the application object that widgets need, since Rig shows a QLineEdit.
QTEST_MAIN(tst_OverlayEditingOnTheDesktop)
#include "tst_OverlayEditingOnTheDesktop.moc"
