/*
 * Qt Test suite that drives AppRuntime through RuntimeFixture's Runtime, which bundles the runtime
 * with a simulated desktop, a virtual scheduler and fake preferences, store, presenter,
 * launch-at-login and pointer interception. Each test builds a Runtime, optionally from Options
 * that preset stored preferences or the operating system's major version, and usually calls
 * start(). It then moves virtual time with advance() or drains queued work with
 * scheduler.runPending() before asserting. Mission Control is opened, closed or merely launched on
 * the simulated desktop. The tests read back the runtime's getters, the "[mc-signal]" debug-log
 * lines, presenter layouts and store records to check how the idle poll, the launch-triggered
 * burst and the close delay interact.
 */
#include "RefreshFakes.h"
#include "RuntimeFixture.h"

#include "PlatformHost/FaultScript.h"
#include "PlatformHost/RunningApplication.h"
#include "Support/LogCapture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;
using namespace RuntimeFixture;
using namespace std::chrono_literals;

namespace {

// Converts a workaround set to its raw names, sorted because QSet iteration order is unspecified
// and the tests compare against fixed lists.
QStringList rawValues(const QSet<MissionControlWorkaround> &workarounds)
{
    QStringList raw;
    for (MissionControlWorkaround workaround : workarounds) {
        raw.append(toRaw(workaround));
    }
    raw.sort();
    return raw;
}

// Listed in alphabetical order so it equals rawValues() of a set holding all three workarounds.
const QStringList allWorkarounds{QStringLiteral("dockAppOpening"), QStringLiteral("emptyDesktopClick"),
                                 QStringLiteral("nativeDesktopDrop")};

// The debug log's entries without their "#<n> " sequence prefix.
QStringList signalLines(const Runtime &f)
{
    QStringList lines;
    // filter() keeps entries containing the tag, and section(' ', 1) returns everything after the
    // first space, so "#3 [mc-signal] source=x action=y" becomes "[mc-signal] source=x action=y".
    for (const QString &entry : f.debugLog.entries().filter(QStringLiteral("[mc-signal]"))) {
        lines.append(entry.section(QLatin1Char(' '), 1));
    }
    return lines;
}

// A launch of Mission Control's launcher without Mission Control coming up.
void launchLauncherOnly(Runtime &f)
{
    // The simulated desktop records this launch but Mission Control itself stays hidden, so a
    // burst started by it only ever reads hidden.
    f.desktop.launchApplication(
        PlatformHost::RunningApplication{4242, QStringLiteral("com.apple.exposelauncher"), QStringLiteral("Launcher")});
}

} // namespace

// The runtime over the simulated desktop: how it reads its switches, what its operations store and show, and how its
// loops find Mission Control opening and closing.
class tst_AppRuntime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsItsSwitches_data();
    void readsItsSwitches();
    void workaroundsFollowTheOperatingSystem_data();
    void workaroundsFollowTheOperatingSystem();
    void settingsAreWrittenEvenWhenUnchanged();
    void usesAGivenEditSessionAsItIs();
    void commitsAndShowsNames_data();
    void commitsAndShowsNames();
    void storesNamesWithoutTouchingTheOverlayWhileHidden();
    void selectsOnlyPaletteColours();
    void reportsTheAvailabilityRightAfterThePrompt();
    void resetWhileHiddenForgetsTheCount();
    void burstOpensOnTheFirstVisibleReading();
    void burstWithoutMissionControlEndsAfterItsDuration();
    void stopCancelsABurstAndHidesTheOverlay();
    void closeIsDetectedOnlyAfterTheDelay();
    void anOpenEditPausesRefreshesButNotCloseDetection();
    void aBrieflyUnreadableDesktopKeepsItsPosition();
    void startingAgainReplacesTheLoops();
};

void tst_AppRuntime::initTestCase()
{
    // Redirects QStandardPaths to test locations so state files the runtime writes stay out of the
    // user's real directories.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_AppRuntime::readsItsSwitches_data()
{
    QTest::addColumn<QVariantHash>("stored");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QStringList>("workarounds");
    QTest::addColumn<QStringList>("reports");

    // The exact log lines expected when a stored value cannot be read as a switch; a row's reports
    // column must match the captured log in full.
    const QString previewReport =
        QStringLiteral("MenuBarPreviewPreference: Invalid menu-bar preview preference; enabled by default");
    const QString workaroundReport =
        QStringLiteral("MissionControlWorkaroundPreferences: Invalid V27 preference; enabled by default");
    const QString drop = QStringLiteral("missionControl.v27.nativeDesktopDrop");
    const QString preview = QStringLiteral("menuBarPreviewEnabled");

    // With nothing stored every switch defaults to on and nothing is reported.
    QTest::newRow("nothing stored") << QVariantHash() << true << allWorkarounds << QStringList();
    QTest::newRow("a switch stored off") << QVariantHash{{drop, false}} << true
                                         << QStringList{QStringLiteral("dockAppOpening"),
                                                        QStringLiteral("emptyDesktopClick")}
                                         << QStringList();
    // A workaround switch only accepts a real bool: 0.0 is treated as invalid, reported, and falls
    // back to on.
    QTest::newRow("a switch stored as 0 counts as on")
        << QVariantHash{{drop, 0.0}} << true << allWorkarounds << QStringList{workaroundReport};
    QTest::newRow("a switch stored as text counts as on")
        << QVariantHash{{drop, QStringLiteral("no")}} << true << allWorkarounds << QStringList{workaroundReport};
    // The preview switch, unlike the workaround switches, accepts the numbers 0 and 1 as off and
    // on without a report.
    QTest::newRow("preview stored as 0") << QVariantHash{{preview, 0.0}} << false << allWorkarounds << QStringList();
    QTest::newRow("preview stored as 1") << QVariantHash{{preview, 1}} << true << allWorkarounds << QStringList();
    QTest::newRow("preview stored off") << QVariantHash{{preview, false}} << false << allWorkarounds << QStringList();
    // Any number other than 0 or 1 is invalid for the preview switch: reported and read as on.
    QTest::newRow("preview stored as 2 counts as on")
        << QVariantHash{{preview, 2.0}} << true << allWorkarounds << QStringList{previewReport};
    QTest::newRow("preview stored as text counts as on")
        << QVariantHash{{preview, QStringLiteral("false")}} << true << allWorkarounds << QStringList{previewReport};
}

void tst_AppRuntime::readsItsSwitches()
{
    QFETCH(QVariantHash, stored);
    QFETCH(bool, preview);
    QFETCH(QStringList, workarounds);
    QFETCH(QStringList, reports);
    // Captures log output from here on, so the reports emitted while the Runtime below is
    // constructed are what log.lines() returns.
    TestSupport::LogCapture log;
    Options options;
    options.preferences = stored;

    // Preferences are read in the constructor; start() is not needed for these checks.
    Runtime f(options);

    QCOMPARE(f.runtime.isMenuBarPreviewEnabled(), preview);
    QCOMPARE(rawValues(f.runtime.savedMissionControlWorkarounds()), workarounds);
    QCOMPARE(log.lines(), reports);
    // Before start() the runtime reports "Initializing" and assumes Mission Control is hidden.
    QCOMPARE(f.runtime.latestRuntimeStatus(), QStringLiteral("Initializing"));
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::hidden);
}

void tst_AppRuntime::workaroundsFollowTheOperatingSystem_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("configured");
    QTest::newRow("26") << 26 << QStringList();
    // Only major version 27 gets the workarounds configured on the pointer interception; 26 and 28
    // get an empty set.
    QTest::newRow("27") << 27 << allWorkarounds;
    QTest::newRow("28") << 28 << QStringList();
}

void tst_AppRuntime::workaroundsFollowTheOperatingSystem()
{
    QFETCH(int, version);
    QFETCH(QStringList, configured);
    Options options;
    options.operatingSystemMajorVersion = version;

    Runtime f(options);

    QCOMPARE(f.runtime.isV27ToolboxAvailable(), version == 27);
    // Construction pushes exactly one workaround set to the pointer interception.
    QCOMPARE(f.pointerInterception.workarounds.size(), 1);
    QCOMPARE(rawValues(f.pointerInterception.workarounds.constLast()), configured);
    // The saved switches are all on whatever the version; only what reaches the tap depends on it.
    QCOMPARE(rawValues(f.runtime.savedMissionControlWorkarounds()), allWorkarounds);

    // Switching one off is stored whatever the version; the tap only hears of it on 27.
    f.runtime.setMissionControlWorkaroundEnabled(false, MissionControlWorkaround::emptyDesktopClick);
    QCOMPARE(f.preferences.value(QStringLiteral("missionControl.v27.emptyDesktopClick")), QVariant(false));
    QVERIFY(!f.runtime.missionControlWorkaroundEnabled(MissionControlWorkaround::emptyDesktopClick));
    // On 26 and 28 removeOne finds nothing and configured stays empty, which still matches the
    // last set the tap received.
    configured.removeOne(QStringLiteral("emptyDesktopClick"));
    QCOMPARE(rawValues(f.pointerInterception.workarounds.constLast()), configured);
}

void tst_AppRuntime::settingsAreWrittenEvenWhenUnchanged()
{
    Runtime f;
    QSignalSpy previewSpy(&f.runtime, &AppRuntime::menuBarPreviewEnabledChanged);
    // Removing the key leaves the effective value at its default of on, so the following write
    // changes the stored data but not the value.
    f.preferences.remove(QStringLiteral("menuBarPreviewEnabled"));

    f.runtime.setMenuBarPreviewEnabled(true);
    QCOMPARE(f.preferences.value(QStringLiteral("menuBarPreviewEnabled")), QVariant(true));
    // No change signal: the effective value stayed on even though the key was written.
    QVERIFY(previewSpy.isEmpty());

    f.runtime.setMenuBarPreviewEnabled(false);
    QCOMPARE(f.preferences.value(QStringLiteral("menuBarPreviewEnabled")), QVariant(false));
    // The signal fires once, for the real change from on to off.
    QCOMPARE(previewSpy.size(), 1);

    QVERIFY(!f.runtime.launchAtStartupEnabled());
    // Toggling from off turns the launch-at-login fake on.
    f.runtime.toggleLaunchAtStartup();
    QVERIFY(f.launchAtLogin.isEnabled());
}

void tst_AppRuntime::usesAGivenEditSessionAsItIs()
{
    Runtime f;
    QStringList journal;
    auto given = std::make_shared<RefreshFakes::RecordingEditSession>(journal);
    // A second runtime built directly from the fixture's dependencies, with an edit session
    // supplied by the test instead of the one the runtime would otherwise use.
    AppRuntime runtime(AppRuntime::Dependencies{f.overlayCoordinator, f.launchAtLogin, f.debugLog, f.store, f.store,
                                                f.permissions, f.refreshCoordinator, f.visualCoordinator, nullptr,
                                                f.spaceReader, f.preferences, f.interactionSession,
                                                f.pointerInterception, f.scheduler},
                       true, 26, given);

    // shared_ptr equality compares the held pointers, so this proves the very object passed in is
    // the one returned.
    QCOMPARE(runtime.overlayEditSessionController(), std::shared_ptr<OverlayEditSessionControlling>(given));
    QVERIFY(!runtime.debugFeaturesEnabled());
    // Handling a hidden reading ends the edit session; the "end" call only lands after the
    // scheduler drains.
    runtime.handleMissionControlVisibility(MissionControlVisibility::hidden);
    f.scheduler.runPending();
    QVERIFY(journal.contains(QStringLiteral("end")));
}

void tst_AppRuntime::commitsAndShowsNames_data()
{
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stored");
    // Surrounding spaces and the newline are trimmed before storing and showing.
    QTest::newRow("trimmed") << QStringLiteral("  Work \n") << QStringLiteral("Work") << true;
    QTest::newRow("twenty characters") << QStringLiteral("abcdefghijklmnopqrst")
                                       << QStringLiteral("abcdefghijklmnopqrst") << true;
    // A draft of more than 20 characters clears the custom name, and the second desktop falls back
    // to "Desktop 2".
    QTest::newRow("twenty-one characters clear the name")
        << QStringLiteral("abcdefghijklmnopqrstu") << QStringLiteral("Desktop 2") << false;
    QTest::newRow("blank clears the name") << QStringLiteral("   ") << QStringLiteral("Desktop 2") << false;
}

void tst_AppRuntime::commitsAndShowsNames()
{
    QFETCH(QString, draft);
    QFETCH(QString, shown);
    QFETCH(bool, stored);
    Runtime f;
    f.start();
    f.desktop.openMissionControl();
    // 100 ms after opening is enough for the runtime to see Mission Control visible and publish
    // the desktops to the overlay.
    f.advance(100ms);
    const DesktopIdentity second = *f.overlayCoordinator.desktops().at(1).identity().identity();
    // Stores "Old" first so each row's commit replaces or clears an existing name.
    f.runtime.commitEdit(second, QStringLiteral("Old"), OverlayEditCommitReason::submit, {});

    bool done = false;
    // A focus-loss commit applies the draft the same way as a submit; the completion runs only
    // once queued work executes.
    f.runtime.commitEdit(second, draft, OverlayEditCommitReason::focusLoss, [&done] { done = true; });
    f.scheduler.runPending();

    QVERIFY(done);
    QCOMPARE(f.overlayCoordinator.desktops().at(1).displayName(), shown);
    // Both the overlay model and the presenter's layout for index 1 show the result.
    QCOMPARE(f.presenter.layouts.at(1).desktop.displayName(), shown);
    const std::optional<AXOverlayRecordSnapshot> record = f.store.overlayState(second.rawValue());
    QVERIFY(record);
    // Clearing removes customName from the record but keeps the record itself.
    QCOMPARE(record->customName.has_value(), stored);
}

void tst_AppRuntime::storesNamesWithoutTouchingTheOverlayWhileHidden()
{
    Runtime f;
    f.start();
    f.desktop.openMissionControl();
    f.advance(100ms);
    const DesktopIdentity first = *f.overlayCoordinator.desktops().at(0).identity().identity();
    f.desktop.closeMissionControl();
    // 500 ms is past the close delay seen in closeIsDetectedOnlyAfterTheDelay, so the overlay is
    // already closed here.
    f.advance(500ms);
    const int presented = f.presenter.syncCount;

    f.runtime.commitEdit(first, QStringLiteral("Work"), OverlayEditCommitReason::submit, {});
    f.scheduler.runPending();

    QCOMPARE(f.store.overlayState(first.rawValue())->customName->rawValue(), QStringLiteral("Work"));
    // While hidden the commit only reaches the store: the overlay stays empty and the presenter is
    // not synced again.
    QVERIFY(f.overlayCoordinator.desktops().isEmpty());
    QCOMPARE(f.presenter.syncCount, presented);
}

void tst_AppRuntime::selectsOnlyPaletteColours()
{
    Runtime f;
    f.start();
    f.desktop.openMissionControl();
    f.advance(100ms);
    const DesktopIdentity first = *f.overlayCoordinator.desktops().at(0).identity().identity();
    // Any slot of the current palette would do; index 2 requires a palette with at least three
    // slots.
    const DesktopPaletteSlot slot = f.runtime.currentPalette().slots.at(2);
    QFile file(f.stateFilePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Snapshot of the state file so a rejected selection can be shown to leave it byte-for-byte
    // unchanged.
    const QByteArray before = file.readAll();
    file.close();

    bool answered = false;
    std::optional<DesktopOverlayColorSelection> selection;
    auto record = [&answered, &selection](std::optional<DesktopOverlayColorSelection> given) {
        answered = true;
        selection = given;
    };
    // An id that names no palette slot is answered with nullopt and nothing is written.
    f.runtime.selectOverlayColor(QStringLiteral("slot-nonexistent"), first, record);
    f.scheduler.runPending();
    QVERIFY(answered);
    QCOMPARE(selection, std::nullopt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    file.close();

    answered = false;
    f.runtime.selectOverlayColor(slot.id, first, record);
    f.scheduler.runPending();
    QVERIFY(answered);
    // A valid slot is answered with the selection built from that slot, and its id is stored in
    // the desktop's record.
    QCOMPARE(selection, std::optional(DesktopOverlayColorSelection::fromSlot(slot)));
    QCOMPARE(f.store.overlayState(first.rawValue())->paletteSlotID, slot.id);
}

void tst_AppRuntime::reportsTheAvailabilityRightAfterThePrompt()
{
    Runtime f;
    f.desktop.setProcessTrusted(false);

    // The availability and status are updated synchronously inside the request, so no scheduler
    // drain is needed before asserting.
    f.runtime.requestAccessibilityPermission();

    QCOMPARE(f.desktop.trustPromptCount(), 1);
    QCOMPARE(f.runtime.overlayAvailability(), OverlayAvailability::accessibilityRequired());
    QCOMPARE(f.runtime.latestRuntimeStatus(),
             QStringLiteral("unavailable (Overlay unavailable until Accessibility access is granted.)"));
}

void tst_AppRuntime::resetWhileHiddenForgetsTheCount()
{
    Runtime f;
    f.start();
    f.desktop.openMissionControl();
    f.advance(100ms);
    f.desktop.closeMissionControl();
    f.advance(500ms);
    // After a visible session closes the runtime still remembers the four simulated desktops.
    QCOMPARE(f.runtime.currentDesktopCount(), std::optional<qint64>(4));

    // A reset forgets the remembered count and empties the overlay records.
    f.runtime.handleResetAppStateRequest();
    f.scheduler.runPending();

    QCOMPARE(f.runtime.latestRuntimeStatus(), QStringLiteral("Quillet reset"));
    QCOMPARE(f.runtime.currentDesktopCount(), std::nullopt);
    QVERIFY(f.store.axOverlayRecords().isEmpty());
}

void tst_AppRuntime::burstOpensOnTheFirstVisibleReading()
{
    Runtime f;
    f.start();
    // 600 ms lets the idle loop take at least one reading and report Mission Control hidden.
    f.advance(600ms);
    QCOMPARE(f.runtime.latestRuntimeStatus(), QStringLiteral("Mission Control hidden"));

    f.desktop.openMissionControl();
    // Opening Mission Control counts as a workspace launch: a burst starts, reads visible within
    // 30 ms, confirms the open and is already over.
    f.advance(30ms);

    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::visible);
    QVERIFY(!f.runtime.isMissionControlSignalBurstActive());
    const QString source = QStringLiteral("[mc-signal] source=workspace-launch-mission-control");
    QCOMPARE(signalLines(f),
             (QStringList{source + QStringLiteral(" action=burst-start"), source + QStringLiteral(" observed=visible"),
                          source + QStringLiteral(" action=confirmed-open")}));
    // One layout is presented for each of the four simulated desktops.
    QCOMPARE(f.presenter.layouts.size(), 4);
}

void tst_AppRuntime::burstWithoutMissionControlEndsAfterItsDuration()
{
    Runtime f;
    f.start();
    f.advance(600ms);

    launchLauncherOnly(f);
    f.advance(100ms);
    // A launcher launch without Mission Control leaves the burst running and polling.
    QVERIFY(f.runtime.isMissionControlSignalBurstActive());
    // A second launch while the burst runs starts nothing.
    launchLauncherOnly(f);
    f.advance(9s);
    QVERIFY(f.runtime.isMissionControlSignalBurstActive());
    // The burst is still active 9.1 s after the launch and over by 10.1 s.
    f.advance(1s);

    QVERIFY(!f.runtime.isMissionControlSignalBurstActive());
    const QStringList lines = signalLines(f);
    QCOMPARE(lines.filter(QStringLiteral("burst-start")).size(), 1);
    // The burst logs its hidden reading once, not on every poll.
    QCOMPARE(lines.filter(QStringLiteral("observed=hidden")).size(), 1);
    QCOMPARE(lines.constLast(),
             QStringLiteral("[mc-signal] source=workspace-launch-mission-control action=burst-ended"));

    // The idle loop takes its readings again: Mission Control opening without a launch is still found.
    f.desktop.closeMissionControl();
    f.desktop.openMissionControl();
    // No reading is taken synchronously; visibility changes only when virtual time advances.
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::hidden);
    f.advance(600ms);
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::visible);
}

void tst_AppRuntime::stopCancelsABurstAndHidesTheOverlay()
{
    Runtime f;
    f.start();
    f.advance(600ms);
    launchLauncherOnly(f);
    f.advance(50ms);
    QVERIFY(f.runtime.isMissionControlSignalBurstActive());

    // Stopping also cancels a burst in progress, which logs burst-ended like a burst that runs
    // out.
    f.runtime.stop();
    f.scheduler.runPending();

    QVERIFY(!f.runtime.isMissionControlSignalBurstActive());
    QVERIFY(signalLines(f).constLast().endsWith(QStringLiteral("action=burst-ended")));
    QVERIFY(!f.signalMonitor->isStarted());
    // stop() hides every overlay window exactly once.
    QCOMPARE(f.presenter.hideAllCount, 1);
    // Nothing polls any more: Mission Control opening goes unnoticed.
    f.desktop.openMissionControl();
    f.advance(2s);
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::hidden);
    // No timers are left queued, which is why opening Mission Control afterwards goes unnoticed.
    QCOMPARE(f.scheduler.pendingCount(), 0);
}

void tst_AppRuntime::closeIsDetectedOnlyAfterTheDelay()
{
    Runtime f;
    f.start();
    f.advance(600ms);
    f.desktop.openMissionControl();
    f.advance(5ms);
    // The open is picked up within 5 ms because opening also starts a burst.
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::visible);

    f.desktop.closeMissionControl();
    f.advance(230ms);
    // 230 ms after closing the runtime still treats Mission Control as visible.
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::visible);

    f.advance(100ms);
    // Within 330 ms the close is taken; the layouts are cleared and the pointer interception is
    // disarmed.
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::hidden);
    QVERIFY(f.presenter.layouts.isEmpty());
    QVERIFY(!f.pointerInterception.armed);
}

void tst_AppRuntime::anOpenEditPausesRefreshesButNotCloseDetection()
{
    Runtime f;
    f.start();
    f.desktop.openMissionControl();
    f.advance(100ms);
    const OverlayDesktop first = f.overlayCoordinator.desktops().at(0);
    f.overlayCoordinator.beginEditing(*first.identity().identity(), first.displayName(),
                                      OverlayEditingActivationSource::overlayButton);
    f.overlayCoordinator.updateDraftName(QStringLiteral("Draft"));
    f.advance(20ms);
    // syncCount is read after editing has begun so later passes can be counted against it.
    const int presented = f.presenter.syncCount;

    f.advance(200ms);
    // During 200 ms with the edit open the presenter is never synced again.
    QCOMPARE(f.presenter.syncCount, presented);

    f.desktop.closeMissionControl();
    f.advance(100ms);
    // Here the close is found within 100 ms even with the edit open.
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::hidden);
    // Closing Mission Control ends the edit and stores its draft as the desktop's custom name.
    QVERIFY(!f.overlayCoordinator.isEditing());
    QCOMPARE(f.store.overlayState(first.identity().identity()->rawValue())->customName->rawValue(),
             QStringLiteral("Draft"));
}

void tst_AppRuntime::aBrieflyUnreadableDesktopKeepsItsPosition()
{
    Runtime f;
    f.start();
    f.advance(600ms);
    // After 600 ms the idle loop has read the active desktop's position.
    const std::optional<ActiveDesktopPosition> position = f.runtime.activeDesktopPosition();
    QVERIFY(position);
    QSignalSpy spy(&f.runtime, &AppRuntime::activeDesktopPositionChanged);

    // Unreadable for two idle rounds (under the 0.75 s grace), then readable again.
    f.desktop.faults().setSpacesFrameworkAvailable(false);
    f.advance(600ms);
    f.desktop.faults().setSpacesFrameworkAvailable(true);
    f.advance(1s);
    QCOMPARE(f.runtime.activeDesktopPosition(), position);
    // A short outage neither clears the position nor emits the change signal.
    QVERIFY(spy.isEmpty());

    f.desktop.faults().setSpacesFrameworkAvailable(false);
    f.advance(1500ms);
    // An outage of 1.5 s, past the grace, clears the position and emits the signal once.
    QCOMPARE(f.runtime.activeDesktopPosition(), std::nullopt);
    QCOMPARE(spy.size(), 1);
}

void tst_AppRuntime::startingAgainReplacesTheLoops()
{
    Runtime f;
    f.start();
    f.advance(600ms);
    launchLauncherOnly(f);
    f.advance(50ms);
    QVERIFY(f.runtime.isMissionControlSignalBurstActive());
    // A monitor on the fixture's virtual scheduler that no desktop launch reaches, moved into a
    // shared_ptr for the call below.
    auto secondMonitor = WorkspaceMissionControlSignalMonitor::create_null(f.scheduler);
    std::shared_ptr<WorkspaceMissionControlSignalMonitor> second(std::move(secondMonitor));

    // Restarting while a burst runs cancels the burst, stops the old monitor and starts the new
    // one.
    f.runtime.startObservingMissionControl(f.observer, second, 10ms, 10s, 500ms, 20ms);

    QVERIFY(!f.runtime.isMissionControlSignalBurstActive());
    QVERIFY(!f.signalMonitor->isStarted());
    QVERIFY(second->isStarted());
    // The last duration argument is read back as the visible-session polling interval.
    QCOMPARE(f.runtime.visibleSessionPollingInterval(), Concurrency::Duration(20ms));
    // The old monitor's launches are no longer heard; the new idle loop still finds Mission Control.
    f.desktop.openMissionControl();
    f.advance(50ms);
    // 50 ms is too early: the open comes neither from the old monitor nor from the new one.
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::hidden);
    f.advance(500ms);
    // Within 550 ms the new idle loop finds Mission Control visible.
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::visible);
}

// Runs the suite on a QCoreApplication, so no GUI is created.
QTEST_GUILESS_MAIN(tst_AppRuntime)
#include "tst_AppRuntime.moc"
