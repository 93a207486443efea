/*
 * Drives the refresh coordinator end to end through a Pipeline fixture that wires a virtual
 * scheduler and executor, a scripted strip, an in-memory state store, the overlay model, a
 * journaling presenter and edit session, telemetry and a switchable accessibility gateway. Each
 * test sets what the strip returns and whether access is trusted. It then calls Pipeline::refresh,
 * which pumps the scheduler until the completion callback has delivered a result. Finally it
 * checks that result, the overlay's published desktops, the shared journal, the coordinator's log
 * lines and the telemetry stage names.
 */
#include "RefreshFakes.h"

#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"
#include "QuilletKit/Permissions/AccessibilityPermissionGateway.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"
#include "QuilletKit/Runtime/AppRuntimeOverlayVisualCoordinator.h"
#include "QuilletKit/Runtime/AppRuntimeRefreshCoordinator.h"
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"
#include "Support/LogCapture.h"
#include "Support/ManualWallClock.h"
#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include <QRegularExpression>
#include <QtTest>

using namespace QuilletKit;
using namespace RefreshFakes;
using namespace std::chrono_literals;

namespace {

// Trust the test can take away and give back.
class SwitchableGateway final : public AccessibilityPermissionGateway
{
public:
    // Reads the public field on every call, so a test can revoke or restore trust between two
    // refreshes. The prompt request does nothing, so revoking trust has no side effect beyond what
    // the coordinator does with the answer.
    bool isTrusted() override { return trusted; }
    void requestTrustPrompt() override {}

    // Starts trusted, so a fresh Pipeline reads Mission Control unless a test sets this to false
    // first.
    bool trusted = true;
};

// Members are constructed top to bottom, so the executor comes after the scheduler it runs on, and
// the coordinator is declared last because it takes references to nearly everything above it.
// Reordering the fields would hand the coordinator members that are not yet constructed.
struct Pipeline
{

    // Runs one refresh to its end and hands back its result.
    AppRuntimeRefreshResult refresh(AppRuntimeRefreshTrigger trigger, MissionControlVisibility visibility,
                                    bool logLifecycleSummary = true, bool includeDiagnostics = false)
    {
        // Stays empty until the completion callback fires, and that callback only runs while the
        // scheduler is pumped. Q_ASSERT is compiled out in release builds, so a refresh that never
        // completes is only caught in debug builds.
        std::optional<AppRuntimeRefreshResult> result;
        coordinator.refresh(trigger, visibility, logLifecycleSummary, includeDiagnostics, editSession,
                            [&result](const AppRuntimeRefreshResult &given) { result = given; });
        // Drains every queued step, including the background strip read on the executor, so the
        // callback has run before the result is read.
        scheduler.runUntilIdle();
        Q_ASSERT(result);
        return *result;
    }
    // Turns each telemetry line into the token after "stage=", up to the next whitespace. For
    // example, "... stage=refresh-start ..." gives "refresh-start". A line without the key
    // contributes an empty string, so the list always has one entry per line.
    QStringList stages() const
    {
        // Static, so the pattern is compiled once and shared by every call.
        static const QRegularExpression stage(QStringLiteral("stage=(\\S+)"));
        QStringList stages;
        for (const QString &line : telemetryLines) {
            stages.append(stage.match(line).captured(1));
        }
        return stages;
    }

    TestSupport::VirtualScheduler scheduler;
    // Background work is queued on the same virtual scheduler, so it runs only when a test pumps
    // it, in a fixed order.
    TestSupport::VirtualBackgroundExecutor executor{scheduler};
    FakeStripService strip{scheduler};
    // A null file manager and a manual clock keep the store off the disk and independent of real
    // time.
    AppDesktopStateStore store{QStringLiteral("/state/quillet.json"), DesktopStateFileManager::create_null(),
                               std::make_shared<TestSupport::ManualWallClock>()};
    NoSettings settings;
    OverlayCoordinator overlay{settings, {}};
    QStringList journal;
    // The presenter and the edit session append to the same journal, so their entries interleave
    // in call order; presentsBeforeArmingAndClosesWithoutAccess depends on that.
    JournalPresenter presenter{journal};
    std::shared_ptr<RecordingEditSession> editSession = std::make_shared<RecordingEditSession>(journal);
    QStringList telemetryLines;
    // Every telemetry line lands in telemetryLines, which stages() parses.
    MissionControlOpenTelemetry telemetry{scheduler, [this](const QString &line) { telemetryLines.append(line); }};
    QStringList lines;
    std::shared_ptr<SwitchableGateway> gateway = std::make_shared<SwitchableGateway>();
    // The gateway is shared with the test, so flipping gateway->trusted changes what the next
    // refresh sees.
    PermissionStatusCoordinator permissions{gateway};
    AppRuntimeOverlayVisualCoordinator visual{
        strip,
        presenter,
        OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26)),
        false,
        {}};
    // The coordinator's log sink appends to lines, which the topology and diagnostics tests filter
    // by prefix.
    AppRuntimeRefreshCoordinator coordinator{
        store,  strip,      permissions, overlay,
        visual, &telemetry, executor,    [this](const QString &line) { lines.append(line); }};
};

// Shared by the two outcomes rows where Mission Control is visible but no usable snapshot is read.
const QString framesSentence =
    QStringLiteral("Overlay unavailable until exact Mission Control thumbnail frames can be read.");

} // namespace

// The refresh pipeline over a scripted strip, the real state store on an in-memory file and the real overlay model.
class tst_AppRuntimeRefreshCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void triggersKeepTheirRawValues();
    void outcomes_data();
    void outcomes();
    void presentsBeforeArmingAndClosesWithoutAccess();
    void aRefreshFromAnEarlierSessionPublishesNothing();
    void topologyLines_data();
    void topologyLines();
    void writesTopologyOnlyWhenSomethingChanged();
    void diagnosticsAskForTheKnownCount_data();
    void diagnosticsAskForTheKnownCount();
    void slotsWithoutKeyAreReportedAndLeftUnresolved();
};

// Each enumerator, taken by its numeric value 0 to 7, must print as the string at the same index
// and parse back to itself.
void tst_AppRuntimeRefreshCoordinator::triggersKeepTheirRawValues()
{
    const QStringList raw{
        QStringLiteral("api"),          QStringLiteral("refresh-overlay"),      QStringLiteral("manual"),
        QStringLiteral("monitor-file"), QStringLiteral("monitor-active-space"), QStringLiteral("mc-opened"),
        QStringLiteral("mc-hidden"),    QStringLiteral("mc-visible-poll")};
    for (int i = 0; i < raw.size(); ++i) {
        // Relies on the enumerators being numbered from 0 in the same order as the raw list.
        const auto trigger = static_cast<AppRuntimeRefreshTrigger>(i);
        QCOMPARE(toRaw(trigger), raw.at(i));
        QCOMPARE(fromRaw<AppRuntimeRefreshTrigger>(raw.at(i)), std::optional(trigger));
    }
    // Parsing is case-sensitive: the upper-case spelling of a valid value is rejected.
    QCOMPARE(fromRaw<AppRuntimeRefreshTrigger>(QStringLiteral("MC-OPENED")), std::nullopt);
}

void tst_AppRuntimeRefreshCoordinator::outcomes_data()
{
    QTest::addColumn<bool>("trusted");
    // Zero means no earlier session. A positive value primes the pipeline with that many desktops
    // before the refresh under test.
    QTest::addColumn<int>("knownCount");
    QTest::addColumn<bool>("visible");
    // -1: no snapshot at all.
    QTest::addColumn<int>("slots");
    QTest::addColumn<bool>("available");
    // -1 stands for no current count in the result.
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<QString>("status");
    // Number of desktops left on the overlay model after the refresh.
    QTest::addColumn<int>("published");
    QTest::addColumn<QStringList>("stages");

    const QString accessSentence = QStringLiteral("Overlay unavailable until Accessibility access is granted.");
    // Without access nothing is read and the overlay is emptied, but the count of 3 from the
    // earlier session is still reported. Only refresh-start reaches telemetry.
    QTest::newRow("access not granted keeps the known count")
        << false << 3 << true << 4 << false << 3 << accessSentence << 0 << QStringList{QStringLiteral("refresh-start")};
    // Hidden with no earlier session: there is nothing to report, so the count is absent and the
    // status reads "available".
    QTest::newRow("hidden before any reading") << true << 0 << false << 4 << true << -1 << QStringLiteral("available")
                                               << 0 << QStringList{QStringLiteral("refresh-start")};
    // Hidden with an earlier count: the strip is not read, and the 3 earlier desktops stay
    // published under the known count.
    QTest::newRow("hidden with a known count")
        << true << 3 << false << 4 << true << 3 << QStringLiteral("Resolved 3 desktops") << 3
        << QStringList{QStringLiteral("refresh-start")};
    // Visible, but the strip returns nothing: no visibility stage is logged, the earlier 3
    // desktops stay, and the status explains the missing frames.
    QTest::newRow("visible, no snapshot")
        << true << 3 << true << -1 << true << 3 << framesSentence << 3
        << QStringList{QStringLiteral("refresh-start"), QStringLiteral("strip-snapshot-unavailable")};
    // A snapshot with zero slots counts as unavailable even though visibility was confirmed, and
    // it leaves the count unknown.
    QTest::newRow("visible, snapshot without slots")
        << true << 0 << true << 0 << true << -1 << framesSentence << 0
        << QStringList{QStringLiteral("refresh-start"), QStringLiteral("strip-visibility-visible"),
                       QStringLiteral("strip-snapshot-unavailable")};
    // The full path: four slots replace the earlier count of 3 and pass through all seven stages
    // in this order.
    QTest::newRow("visible, four slots") << true << 3 << true << 4 << true << 4 << QStringLiteral("Resolved 4 desktops")
                                         << 4 << QStringList{QStringLiteral("refresh-start"),
                                                             QStringLiteral("strip-visibility-visible"),
                                                             QStringLiteral("strip-snapshot-ready"),
                                                             QStringLiteral("store-observed-strip"),
                                                             QStringLiteral("overlay-projected"),
                                                             QStringLiteral("overlay-state-ready"),
                                                             QStringLiteral("overlay-sync-requested")};
}

void tst_AppRuntimeRefreshCoordinator::outcomes()
{
    QFETCH(bool, trusted);
    QFETCH(int, knownCount);
    QFETCH(bool, visible);
    QFETCH(int, slots);
    QFETCH(bool, available);
    QFETCH(int, expectedCount);
    QFETCH(QString, status);
    QFETCH(int, published);
    QFETCH(QStringList, stages);

    // An earlier session left a count and its desktops on the overlay.
    Pipeline p;
    // Primes the count and the overlay with a manual refresh, as an earlier session would have.
    if (knownCount > 0) {
        p.strip.stripSnapshot = FakeStripService::snapshot(FakeStripService::keys(knownCount));
        p.refresh(AppRuntimeRefreshTrigger::manual, MissionControlVisibility::visible);
    }
    p.gateway->trusted = trusted;
    p.strip.stripSnapshot =
        slots < 0 ? std::nullopt : std::optional(FakeStripService::snapshot(FakeStripService::keys(slots)));
    // Starts a fresh telemetry session and drops the priming refresh's lines, so stages() sees
    // only the refresh under test.
    p.telemetry.beginSession();
    p.telemetryLines.clear();
    // Read counts are cumulative, so only the difference from here counts reads made by the
    // refresh under test.
    const int readsBefore = p.strip.snapshotReads;

    const std::optional<AppRuntimeRefreshResult> result =
        p.refresh(AppRuntimeRefreshTrigger::missionControlOpened,
                  visible ? MissionControlVisibility::visible : MissionControlVisibility::hidden);

    QVERIFY(result);
    QCOMPARE(result->overlayAvailability.isAvailable(), available);
    // Maps the -1 sentinel to an absent count.
    QCOMPARE(result->currentDesktopCount, expectedCount < 0 ? std::nullopt : std::optional<qint64>(expectedCount));
    QCOMPARE(result->latestRuntimeStatus, status);
    QCOMPARE(p.overlay.desktops().size(), published);
    QCOMPARE(p.stages(), stages);
    // Mission Control is never read while it is believed hidden.
    QCOMPARE(p.strip.snapshotReads - readsBefore, visible && trusted ? 1 : 0);
}

void tst_AppRuntimeRefreshCoordinator::presentsBeforeArmingAndClosesWithoutAccess()
{
    Pipeline p;
    p.strip.stripSnapshot = FakeStripService::snapshot(FakeStripService::keys(3));
    p.refresh(AppRuntimeRefreshTrigger::missionControlOpened, MissionControlVisibility::visible);
    // The overlay is presented with its 3 desktops before the edit session is armed with them.
    QCOMPARE(p.journal, (QStringList{QStringLiteral("present 3"), QStringLiteral("edit-session 3 3 armed")}));
    QVERIFY(p.overlay.isVisible());

    p.journal.clear();
    // Revoking trust makes the next refresh take the accessibility branch, even though Mission
    // Control is still reported visible.
    p.gateway->trusted = false;
    const std::optional<AppRuntimeRefreshResult> result =
        p.refresh(AppRuntimeRefreshTrigger::api, MissionControlVisibility::visible);

    QVERIFY(result);
    QCOMPARE(result->overlayAvailability, OverlayAvailability::accessibilityRequired());
    QVERIFY(p.overlay.desktops().isEmpty());
    QVERIFY(!p.overlay.isVisible());
    // Closing without access disarms, presents an empty overlay, then disarms again. The journal
    // records all three calls in this order.
    QCOMPARE(p.journal, (QStringList{QStringLiteral("edit-session 0 0 disarmed"), QStringLiteral("present 0"),
                                     QStringLiteral("edit-session 0 0 disarmed")}));
}

void tst_AppRuntimeRefreshCoordinator::aRefreshFromAnEarlierSessionPublishesNothing()
{
    Pipeline p;
    p.strip.stripSnapshot = FakeStripService::snapshot(FakeStripService::keys(4));
    std::optional<AppRuntimeRefreshResult> result;
    // Called directly instead of through Pipeline::refresh, so the scheduler can be stopped
    // partway. The lifecycle summary and diagnostics are both off.
    p.coordinator.refresh(AppRuntimeRefreshTrigger::missionControlVisiblePoll, MissionControlVisibility::visible, false,
                          false, p.editSession, [&result](const AppRuntimeRefreshResult &r) { result = r; });
    // Advances the scheduler only partway, so the refresh is still in flight when the session is
    // reset.
    p.scheduler.runPending();
    // Mission Control closes while the strip is being read.
    p.coordinator.resetMissionControlSessionState();
    p.scheduler.runUntilIdle();

    // The stale refresh still completes and reports what it read, but publishes nothing to the
    // overlay or the journal. Its count is still remembered as the last known valid count.
    QVERIFY(result);
    QCOMPARE(result->currentDesktopCount, std::optional<qint64>(4));
    QCOMPARE(result->latestRuntimeStatus, QStringLiteral("Resolved 4 desktops"));
    QVERIFY(p.overlay.desktops().isEmpty());
    QVERIFY(p.journal.isEmpty());
    QCOMPARE(p.coordinator.lastKnownValidDesktopCount(), std::optional<qint64>(4));
}

void tst_AppRuntimeRefreshCoordinator::topologyLines_data()
{
    // -1 means no previous count is known.
    QTest::addColumn<int>("previousCount");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("previous");
    QTest::addColumn<QStringList>("refreshed");
    QTest::addColumn<QString>("line");

    const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
    // With no previous count, both prev and delta print "unknown", and an empty previous id list
    // prints as "-".
    QTest::newRow("first reading") << -1 << 2 << QStringList() << ab
                                   << QStringLiteral("[topology] synced desktops=2 prev=unknown delta=unknown "
                                                     "changed=true prevIds=- newIds=a,b");
    // delta is signed with an explicit plus, and ids are comma-joined in order.
    QTest::newRow("one more") << 1 << 2 << QStringList{QStringLiteral("a")} << ab
                              << QStringLiteral("[topology] synced desktops=2 prev=1 delta=+1 changed=true prevIds=a "
                                                "newIds=a,b");
    // The count falls from 4 to 2, yet changed is false because both id lists are equal, so
    // changed follows the identities and not the count.
    QTest::newRow("two fewer") << 4 << 2 << ab << ab
                               << QStringLiteral("[topology] synced desktops=2 prev=4 delta=-2 changed=false "
                                                 "prevIds=a,b newIds=a,b");
    QTest::newRow("unchanged") << 2 << 2 << ab << ab
                               << QStringLiteral("[topology] synced desktops=2 prev=2 delta=0 changed=false "
                                                 "prevIds=a,b newIds=a,b");
}

void tst_AppRuntimeRefreshCoordinator::topologyLines()
{
    QFETCH(int, previousCount);
    QFETCH(int, count);
    QFETCH(QStringList, previous);
    QFETCH(QStringList, refreshed);
    QFETCH(QString, line);

    // topologySyncLine is static, so the line format is checked without a pipeline.
    QCOMPARE(AppRuntimeRefreshCoordinator::topologySyncLine(
                 previousCount < 0 ? std::nullopt : std::optional<qint64>(previousCount), count, previous, refreshed),
             line);
}

void tst_AppRuntimeRefreshCoordinator::writesTopologyOnlyWhenSomethingChanged()
{
    Pipeline p;
    p.strip.stripSnapshot = FakeStripService::snapshot(FakeStripService::keys(4));
    p.refresh(AppRuntimeRefreshTrigger::missionControlOpened, MissionControlVisibility::visible);
    // The first refresh of a pipeline logs one topology line with an unknown previous count, plus
    // one strip-identity line.
    QCOMPARE(p.lines.filter(QStringLiteral("[topology] synced desktops=4 prev=unknown")).size(), 1);
    QCOMPARE(p.lines.filter(QStringLiteral("[strip-identity] identity line")).size(), 1);

    p.lines.clear();
    // A poll without a lifecycle summary that finds the same desktops logs neither line.
    p.refresh(AppRuntimeRefreshTrigger::missionControlVisiblePoll, MissionControlVisibility::visible, false);
    QVERIFY(p.lines.filter(QStringLiteral("[topology]")).isEmpty());
    QVERIFY(p.lines.filter(QStringLiteral("[strip-identity]")).isEmpty());

    // Asking for the lifecycle summary logs the topology line even though nothing changed, but
    // still no identity line.
    p.refresh(AppRuntimeRefreshTrigger::manual, MissionControlVisibility::visible, true);
    QCOMPARE(p.lines.filter(QStringLiteral("[topology] synced desktops=4 prev=4 delta=0 changed=false")).size(), 1);
    QVERIFY(p.lines.filter(QStringLiteral("[strip-identity]")).isEmpty());

    // Same count, other desktops: the identities changed.
    p.lines.clear();
    // Same count of four, but the keys are built from another variant, so every identity differs.
    p.strip.stripSnapshot = FakeStripService::snapshot(FakeStripService::keys(4, QStringLiteral("B")));
    p.refresh(AppRuntimeRefreshTrigger::missionControlVisiblePoll, MissionControlVisibility::visible, false);
    // A changed identity list forces the topology line and an identity line even without a
    // lifecycle summary.
    QCOMPARE(p.lines.filter(QStringLiteral("delta=0 changed=true")).size(), 1);
    QCOMPARE(p.lines.filter(QStringLiteral("[strip-identity]")).size(), 1);
}

void tst_AppRuntimeRefreshCoordinator::diagnosticsAskForTheKnownCount_data()
{
    QTest::addColumn<int>("knownCount");
    QTest::addColumn<int>("expected");
    // With no known count, diagnostics still ask the strip for one desktop.
    QTest::newRow("no count") << 0 << 1;
    QTest::newRow("one desktop") << 1 << 1;
    QTest::newRow("five desktops") << 5 << 5;
}

void tst_AppRuntimeRefreshCoordinator::diagnosticsAskForTheKnownCount()
{
    QFETCH(int, knownCount);
    QFETCH(int, expected);
    Pipeline p;
    if (knownCount > 0) {
        p.strip.stripSnapshot = FakeStripService::snapshot(FakeStripService::keys(knownCount));
        p.refresh(AppRuntimeRefreshTrigger::manual, MissionControlVisibility::visible);
    }

    // A hidden refresh with diagnostics requested; the strip records each expected count it is
    // asked for.
    p.refresh(AppRuntimeRefreshTrigger::manual, MissionControlVisibility::hidden, true, true);

    // Exactly one diagnostics request, carrying the remembered count, or 1 when none is known.
    QCOMPARE(p.strip.expectedCounts, QList<int>{expected});
    QVERIFY(p.lines.contains(QStringLiteral("[diagnostics] Thumbnail diagnostics: summary")));
}

void tst_AppRuntimeRefreshCoordinator::slotsWithoutKeyAreReportedAndLeftUnresolved()
{
    Pipeline p;
    QList<std::optional<QString>> keys = FakeStripService::keys(3);
    // Clears the key of the middle slot only, so the slot stays in the snapshot without an
    // identity.
    keys[1].reset();
    p.strip.stripSnapshot = FakeStripService::snapshot(keys);
    // Captures Qt log messages from here on, so the missing-key warning can be counted.
    TestSupport::LogCapture log;

    const AppRuntimeRefreshResult result =
        p.refresh(AppRuntimeRefreshTrigger::missionControlVisiblePoll, MissionControlVisibility::visible, false);

    QCOMPARE(
        log.lines().count(QStringLiteral("AppRuntimeRefreshCoordinator: Missing AX hash for visible overlay slot")), 1);
    // The keyless slot still counts toward the desktop total of 3.
    QCOMPARE(result.currentDesktopCount, std::optional<qint64>(3));
    // Only the two keyed desktops contribute identity tokens.
    QCOMPARE(AppRuntimeRefreshCoordinator::overlayIdentityTokens(p.overlay.desktops()).size(), 2);
}

QTEST_GUILESS_MAIN(tst_AppRuntimeRefreshCoordinator)
#include "tst_AppRuntimeRefreshCoordinator.moc"
