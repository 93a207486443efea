#include "RefreshFakes.h"

#include "Overlay/OverlayDesktopFixtures.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"
#include "QuilletKit/Runtime/AppRuntimeOverlaySessionOwner.h"
#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"
#include "Support/VirtualScheduler.h"

#include <QtTest>

using namespace QuilletKit;
using namespace RefreshFakes;
using OverlayDesktopFixtures::desktop;

namespace {

struct Rig
{
    TestSupport::VirtualScheduler scheduler;
    FakeStripService strip{scheduler};
    NoSettings settings;
    OverlayCoordinator overlay{settings, {}};
    QStringList journal;
    JournalPresenter presenter{journal};
    std::shared_ptr<RecordingEditSession> editSession = std::make_shared<RecordingEditSession>(journal);
    AppRuntimeOverlayVisualCoordinator visual{
        strip,
        presenter,
        OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26)),
        false,
        {}};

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
    void theOwnerPresentsItsOwnLayoutsAndForwardsToTheRuntime();
};

void tst_AppRuntimeOverlayVisualCoordinator::presentsBeforeTellingTheEditSession_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("journal");
    QTest::newRow("published desktops") << QStringLiteral("shown")
                                        << QStringList{QStringLiteral("present 3"),
                                                       QStringLiteral("edit-session 3 3 armed")};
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
    desktops[1] = desktop({QStringLiteral("B2"), std::nullopt, 1});
    rig.overlay.show(desktops, DesktopPalette::defaultPalette());

    const OverlayEditSessionSnapshot snapshot = rig.visual.currentOverlaySnapshot(rig.overlay);

    QCOMPARE(snapshot.desktops.size(), 3);
    QCOMPARE(snapshot.layouts.size(), 2);
    rig.pass();
    QCOMPARE(rig.journal, (QStringList{QStringLiteral("present 2"), QStringLiteral("edit-session 3 2 armed")}));
}

void tst_AppRuntimeOverlayVisualCoordinator::aPassClearsALeftoverDebugSnapshot()
{
    Rig rig;
    rig.overlay.show(threeDesktops(), DesktopPalette::defaultPalette());
    rig.overlay.setMissionControlDebugSnapshot(MissionControlDebugOverlaySnapshot{});
    QVERIFY(rig.overlay.missionControlDebugSnapshot());

    rig.pass();

    QVERIFY(!rig.overlay.missionControlDebugSnapshot());
}

void tst_AppRuntimeOverlayVisualCoordinator::hidesAndResetsMoveThePresentationOn()
{
    Rig rig;
    QCOMPARE(rig.visual.presentationRevision(), 0);
    rig.visual.hideAll();
    rig.visual.resetMissionControlSessionState();
    QCOMPARE(rig.visual.presentationRevision(), 2);
    QCOMPARE(rig.journal, QStringList{QStringLiteral("hide")});
}

void tst_AppRuntimeOverlayVisualCoordinator::theOwnerPresentsItsOwnLayoutsAndForwardsToTheRuntime()
{
    Rig rig;
    rig.overlay.show(threeDesktops(), DesktopPalette::defaultPalette());
    QStringList runtime;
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
    owner.syncOverlayVisuals(snapshot.layouts.mid(0, 1), [&presented] { presented = true; });
    rig.scheduler.runPending();
    QVERIFY(presented);
    // The edit session asked for this pass itself: it is not told about it.
    QCOMPARE(rig.journal, QStringList{QStringLiteral("present 1")});

    owner.commitVisibleSessionReorder(OverlayDesktopFixtures::identity(QStringLiteral("A1")), QPointF(1, 2));
    bool handled = false;
    owner.handleEditSessionOutcome(OverlayEditSessionOutcome::of(OverlayEditSessionOutcome::Kind::focusLost),
                                   [&handled] { handled = true; });
    owner.logOverlayEditSession(QStringLiteral("[edit] line"));
    QVERIFY(handled);
    QCOMPARE(runtime, (QStringList{QStringLiteral("drop display:display-1:A1"), QStringLiteral("outcome 3"),
                                   QStringLiteral("[edit] line")}));
}

QTEST_GUILESS_MAIN(tst_AppRuntimeOverlayVisualCoordinator)
#include "tst_AppRuntimeOverlayVisualCoordinator.moc"
