/*
 * Qt Test suite for AppRuntimeOverlayVisualCoordinator and AppRuntimeOverlaySessionOwner, built
 * around a Rig that wires a real OverlayCoordinator to a virtual scheduler, a fake strip service,
 * a journaling presenter and a recording edit session. A visual pass runs syncOverlayUpdatePass
 * and then drains the scheduler. The presenter and the edit session write to the same journal, so
 * the tests see both what each was told and in which order. With the debug overlay on, a pass also
 * builds a debug snapshot from the strip service's nodes and frames plus the layouts' interaction
 * regions, and traces the strip's attribute diagnostics once per session. The last test routes the
 * session owner's calls back through the same visual coordinator and test callbacks.
 */
#include "RefreshFakes.h"

#include "Overlay/OverlayDesktopFixtures.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"
#include "QuilletKit/Runtime/AppRuntimeOverlaySessionOwner.h"
#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"
#include "Support/VirtualScheduler.h"

#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;
using namespace RefreshFakes;
using OverlayDesktopFixtures::desktop;

namespace {

// Members are constructed in declaration order, so scheduler, settings and journal must stay above
// the members that take them by reference.
struct Rig
{
    TestSupport::VirtualScheduler scheduler;
    FakeStripService strip{scheduler};
    NoSettings settings;
    // The debug overlay stays off unless a test switches it on.
    OverlayCoordinator overlay{settings, {}, OverlayCoordinator::DebugOverlaySupport::present};
    // Shared by the presenter and the edit session so one list shows the order of their calls.
    QStringList journal;
    // Receives every line the visual coordinator logs, such as "[ax-attrs]" diagnostics.
    QStringList trace;
    JournalPresenter presenter{journal};
    std::shared_ptr<RecordingEditSession> editSession = std::make_shared<RecordingEditSession>(journal);
    // Lays desktops out with the metrics for major version 26.
    AppRuntimeOverlayVisualCoordinator visual{
        strip, presenter, OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26)), false,
        [this](const QString &line) { trace.append(line); }};

    // A QVERIFY failure here returns only from pass(); the failure is still recorded but the
    // calling test keeps running.
    void pass(MissionControlVisibility visibility = MissionControlVisibility::visible)
    {
        bool done = false;
        visual.syncOverlayUpdatePass(visibility, overlay, editSession, [&done] { done = true; });
        scheduler.runPending();
        QVERIFY(done);
    }
};

QList<OverlayDesktop> threeDesktops()
{
    // Three 300×170 thumbnails on one row, 20 px apart, with indices 0 to 2.
    return {desktop({QStringLiteral("A1"), QRectF(100, 500, 300, 170), 0}),
            desktop({QStringLiteral("B2"), QRectF(420, 500, 300, 170), 1}),
            desktop({QStringLiteral("C3"), QRectF(740, 500, 300, 170), 2})};
}

} // namespace

// Visual passes: what the presenter and the edit session are told, in which order, and what the session owner
// forwards.
class tst_AppRuntimeOverlayVisualCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presentsBeforeTellingTheEditSession_data();
    void presentsBeforeTellingTheEditSession();
    void aDesktopWithoutThumbnailIsListedWithoutLayout();
    void aPassClearsALeftoverDebugSnapshot();
    void hidesAndResetsMoveThePresentationOn();
    void theProgramNeverSwitchesTheDebugOverlayOn();
    void withTheDebugOverlayOnAPassStoresAMarkedSnapshot();
    void theDebugSnapshotCarriesTheRegionsAloneOrNothing();
    void aHideWhileTheDebugStepWaitsPresentsNothing();
    void debugFrameKeysRoundHalvesAwayFromZero_data();
    void debugFrameKeysRoundHalvesAwayFromZero();
    void theOwnerPresentsItsOwnLayoutsAndForwardsToTheRuntime();
};

void tst_AppRuntimeOverlayVisualCoordinator::presentsBeforeTellingTheEditSession_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("journal");
    // Journal lines read "present <layouts>" then "edit-session <desktops> <layouts>
    // armed|disarmed"; the presenter is always told first.
    QTest::newRow("published desktops") << QStringLiteral("shown")
                                        << QStringList{QStringLiteral("present 3"),
                                                       QStringLiteral("edit-session 3 3 armed")};
    // A closed model and an unavailable overlay both present nothing and disarm the edit session.
    QTest::newRow("closed model") << QStringLiteral("closed")
                                  << QStringList{QStringLiteral("present 0"),
                                                 QStringLiteral("edit-session 0 0 disarmed")};
    QTest::newRow("overlay unavailable") << QStringLiteral("unavailable")
                                         << QStringList{QStringLiteral("present 0"),
                                                        QStringLiteral("edit-session 0 0 disarmed")};
}

void tst_AppRuntimeOverlayVisualCoordinator::presentsBeforeTellingTheEditSession()
{
    QFETCH(QString, model);
    QFETCH(QStringList, journal);
    Rig rig;
    rig.overlay.show(threeDesktops(), DesktopPalette::defaultPalette());
    if (model == QLatin1String("closed")) {
        // Closing after show() removes the published desktops before the pass.
        rig.overlay.handleMissionControlClosed();
    } else if (model == QLatin1String("unavailable")) {
        rig.overlay.showUnavailable(QStringLiteral("No frames"), std::nullopt);
    }

    rig.pass();

    QCOMPARE(rig.journal, journal);
}

void tst_AppRuntimeOverlayVisualCoordinator::aDesktopWithoutThumbnailIsListedWithoutLayout()
{
    Rig rig;
    QList<OverlayDesktop> desktops = threeDesktops();
    // Replacing B2 with a desktop that has no frame leaves it listed but without a layout.
    desktops[1] = desktop({QStringLiteral("B2"), std::nullopt, 1});
    rig.overlay.show(desktops, DesktopPalette::defaultPalette());

    const OverlayEditSessionSnapshot snapshot = rig.visual.currentOverlaySnapshot(rig.overlay);

    QCOMPARE(snapshot.desktops.size(), 3);
    QCOMPARE(snapshot.layouts.size(), 2);
    rig.pass();
    // The presenter gets the two laid-out desktops while the edit session hears of all three.
    QCOMPARE(rig.journal, (QStringList{QStringLiteral("present 2"), QStringLiteral("edit-session 3 2 armed")}));
}

void tst_AppRuntimeOverlayVisualCoordinator::aPassClearsALeftoverDebugSnapshot()
{
    Rig rig;
    rig.overlay.show(threeDesktops(), DesktopPalette::defaultPalette());
    // The snapshot is set although the debug overlay is off in this rig.
    rig.overlay.setMissionControlDebugSnapshot(MissionControlDebugOverlaySnapshot{});
    QVERIFY(rig.overlay.missionControlDebugSnapshot());

    // A pass with the debug overlay off drops any snapshot left over.
    rig.pass();

    QVERIFY(!rig.overlay.missionControlDebugSnapshot());
}

void tst_AppRuntimeOverlayVisualCoordinator::hidesAndResetsMoveThePresentationOn()
{
    Rig rig;
    QCOMPARE(rig.visual.presentationRevision(), 0);
    rig.visual.hideAll();
    rig.visual.resetMissionControlSessionState();
    // Each of hideAll and resetMissionControlSessionState raises the revision by one, 0 to 2.
    QCOMPARE(rig.visual.presentationRevision(), 2);
    // Only hideAll reaches the presenter; the reset does not.
    QCOMPARE(rig.journal, QStringList{QStringLiteral("hide")});
}

void tst_AppRuntimeOverlayVisualCoordinator::theProgramNeverSwitchesTheDebugOverlayOn()
{
    NoSettings settings;
    // Built without DebugOverlaySupport::present, so the request below is ignored and no signal
    // fires.
    OverlayCoordinator overlay(settings, {});
    QSignalSpy changed(&overlay, &OverlayCoordinator::missionControlDebugOverlayEnabledChanged);

    overlay.setMissionControlDebugOverlayEnabled(true);

    QVERIFY(!overlay.isMissionControlDebugOverlayEnabled());
    QVERIFY(changed.isEmpty());
}

void tst_AppRuntimeOverlayVisualCoordinator::withTheDebugOverlayOnAPassStoresAMarkedSnapshot()
{
    Rig rig;
    rig.overlay.setMissionControlDebugOverlayEnabled(true);
    rig.overlay.show(threeDesktops(), DesktopPalette::defaultPalette());
    MissionControlDebugOverlayNode second;
    second.id = QStringLiteral("n2");
    // Rounded, this frame's key is 420:500:300:170, B2's thumbnail, so this node is matched to B2.
    second.frame = QRectF(420.4, 499.6, 300, 170); // the second thumbnail, as the key rounds it
    second.details = {QStringLiteral("seen")};
    MissionControlDebugOverlayNode elsewhere;
    elsewhere.id = QStringLiteral("n9");
    elsewhere.frame = QRectF(0, 0, 50, 50);
    const QList<QRectF> stripFrames{QRectF(90, 490, 960, 190)};
    rig.strip.debugSnapshot = std::make_shared<const MissionControlDebugOverlaySnapshot>(
        MissionControlDebugOverlaySnapshot{{elsewhere, second}, stripFrames, {}});
    rig.strip.attributeDiagnostics = {QStringLiteral("strip=1"), QStringLiteral("slots=3")};

    rig.pass();

    const std::optional<MissionControlDebugOverlaySnapshot> &stored = rig.overlay.missionControlDebugSnapshot();
    QVERIFY(stored);
    QCOMPARE(stored->nodes.size(), 2);
    // A node matching no thumbnail is stored as given.
    QCOMPARE(stored->nodes.at(0), elsewhere);
    QCOMPARE(stored->nodes.at(1).details,
             (QStringList{QStringLiteral("overlay-id: display:display-1:B2"), QStringLiteral("seen")}));
    QVERIFY(stored->stripFrames == stripFrames);
    QList<MissionControlDebugOverlayInteractionRegion> regions;
    for (const OverlayDesktopLayout &layout : rig.visual.currentOverlaySnapshot(rig.overlay).layouts) {
        regions.append(layout.debugInteractionRegions());
    }
    QVERIFY(!regions.isEmpty());
    QCOMPARE(stored->interactionRegions, regions);
    // Each diagnostic is traced with the "[ax-attrs] " prefix.
    QCOMPARE(rig.trace, (QStringList{QStringLiteral("[ax-attrs] strip=1"), QStringLiteral("[ax-attrs] slots=3")}));
    QCOMPARE(rig.journal.first(), QStringLiteral("present 3"));

    // The same diagnostics are traced once per Mission Control session.
    rig.pass();
    QCOMPARE(rig.trace.size(), 2);
    rig.visual.resetMissionControlSessionState();
    rig.pass();
    // After a session reset the same diagnostics are traced again, two more lines.
    QCOMPARE(rig.trace.size(), 4);

    // Switched off, or with Mission Control hidden, no snapshot stays.
    rig.pass(MissionControlVisibility::hidden);
    QVERIFY(!rig.overlay.missionControlDebugSnapshot());
    rig.pass();
    QVERIFY(rig.overlay.missionControlDebugSnapshot());
    rig.overlay.setMissionControlDebugOverlayEnabled(false);
    // Switching the debug overlay off drops the snapshot at once, without a pass.
    QVERIFY(!rig.overlay.missionControlDebugSnapshot());
}

void tst_AppRuntimeOverlayVisualCoordinator::theDebugSnapshotCarriesTheRegionsAloneOrNothing()
{
    Rig rig;
    rig.overlay.setMissionControlDebugOverlayEnabled(true);
    rig.overlay.show(threeDesktops(), DesktopPalette::defaultPalette());

    rig.pass();
    QVERIFY(rig.overlay.missionControlDebugSnapshot());
    // With no snapshot from the strip, a snapshot is still stored but holds only the layouts'
    // interaction regions, and nothing is traced.
    QVERIFY(rig.overlay.missionControlDebugSnapshot()->nodes.isEmpty());
    QVERIFY(rig.overlay.missionControlDebugSnapshot()->stripFrames.isEmpty());
    QVERIFY(!rig.overlay.missionControlDebugSnapshot()->interactionRegions.isEmpty());
    QVERIFY(rig.trace.isEmpty());

    rig.overlay.show({}, DesktopPalette::defaultPalette());
    rig.pass();
    // With no desktops there are no regions either, and no snapshot is kept at all.
    QVERIFY(!rig.overlay.missionControlDebugSnapshot());
}

void tst_AppRuntimeOverlayVisualCoordinator::aHideWhileTheDebugStepWaitsPresentsNothing()
{
    Rig rig;
    rig.overlay.setMissionControlDebugOverlayEnabled(true);
    rig.overlay.show(threeDesktops(), DesktopPalette::defaultPalette());
    bool done = false;

    // With the debug overlay on, the pass waits on a queued step, so hideAll runs before anything
    // is presented.
    rig.visual.syncOverlayUpdatePass(MissionControlVisibility::visible, rig.overlay, rig.editSession,
                                     [&done] { done = true; });
    rig.visual.hideAll();
    rig.scheduler.runPending();

    // The pass still completes but presents nothing and does not tell the edit session; only the
    // hide is journaled.
    QVERIFY(done);
    QCOMPARE(rig.journal, QStringList{QStringLiteral("hide")});
}

void tst_AppRuntimeOverlayVisualCoordinator::debugFrameKeysRoundHalvesAwayFromZero_data()
{
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<QString>("key");

    // Keys are "x:y:width:height": 12.5 gives 13, -0.5 gives -1, 300.4 gives 300 and 187.5 gives
    // 188.
    QTest::newRow("halves and a negative half") << QRectF(12.5, -0.5, 300.4, 187.5) << QStringLiteral("13:-1:300:188");
    QTest::newRow("whole numbers") << QRectF(0, 0, 10, 20) << QStringLiteral("0:0:10:20");
    // The rect is normalized first: x 110 with width -10 spans 100 to 110, and y 60 with height
    // -20 spans 40 to 60.
    QTest::newRow("a negative size counts from the minimum")
        << QRectF(110, 60, -10, -20) << QStringLiteral("100:40:10:20");
}

void tst_AppRuntimeOverlayVisualCoordinator::debugFrameKeysRoundHalvesAwayFromZero()
{
    QFETCH(QRectF, frame);
    QFETCH(QString, key);

    QCOMPARE(AppRuntimeOverlayVisualCoordinator::debugFrameKey(frame), key);
}

void tst_AppRuntimeOverlayVisualCoordinator::theOwnerPresentsItsOwnLayoutsAndForwardsToTheRuntime()
{
    Rig rig;
    rig.overlay.show(threeDesktops(), DesktopPalette::defaultPalette());
    QStringList runtime;
    // The callbacks give visibility, receive reorder drops, receive edit-session outcomes and
    // receive log lines; each appends to runtime.
    AppRuntimeOverlaySessionOwner owner(
        rig.overlay, rig.visual, [] { return MissionControlVisibility::visible; },
        [&runtime](const DesktopIdentity &identity, const QPointF &) {
            runtime.append(QStringLiteral("drop ") + identity.rawValue());
        },
        [&runtime](const OverlayEditSessionOutcome &outcome, std::function<void()> done) {
            runtime.append(QStringLiteral("outcome %1").arg(int(outcome.kind)));
            done();
        },
        [&runtime](const QString &line) { runtime.append(line); });

    const OverlayEditSessionSnapshot snapshot = owner.currentOverlaySnapshot();
    bool presented = false;
    // Only the first layout is passed, and the presenter shows exactly that one.
    owner.syncOverlayVisuals(snapshot.layouts.mid(0, 1), [&presented] { presented = true; });
    rig.scheduler.runPending();
    QVERIFY(presented);
    // The edit session asked for this pass itself: it is not told about it.
    QCOMPARE(rig.journal, QStringList{QStringLiteral("present 1")});

    // A reorder is forwarded to the drop callback with the desktop's identity.
    owner.commitVisibleSessionReorder(OverlayDesktopFixtures::identity(QStringLiteral("A1")), QPointF(1, 2));
    bool handled = false;
    owner.handleEditSessionOutcome(OverlayEditSessionOutcome::of(OverlayEditSessionOutcome::Kind::focusLost),
                                   [&handled] { handled = true; });
    owner.logOverlayEditSession(QStringLiteral("[edit] line"));
    QVERIFY(handled);
    // The three calls reach the runtime callbacks in the order made, with focusLost's kind written
    // as 3.
    QCOMPARE(runtime, (QStringList{QStringLiteral("drop display:display-1:A1"), QStringLiteral("outcome 3"),
                                   QStringLiteral("[edit] line")}));
}

QTEST_GUILESS_MAIN(tst_AppRuntimeOverlayVisualCoordinator)
#include "tst_AppRuntimeOverlayVisualCoordinator.moc"
