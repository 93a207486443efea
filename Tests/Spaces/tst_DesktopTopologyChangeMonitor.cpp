/*
 * Tests DesktopTopologyChangeMonitor, which merges active-Space announcements and folder-watch
 * events into debounced change reports. Every event first runs a hint callback, posted to the
 * scheduler rather than called inline. Once the hint reports done, a 100 ms quiet window starts or
 * restarts. When the window expires, one change is reported for the burst, and a Spaces-file event
 * in the burst wins over active-Space ones. A VirtualScheduler drives time, with a stub or a
 * system notification source, and either a scripted, a real, or a simulated-desktop folder watch.
 */
#include "QuilletKit/Spaces/DesktopTopologyChangeMonitor.h"
#include "QuilletKit/Spaces/SpacesConfigurationFileChangeMonitor.h"
#include "QuilletKit/Spaces/StubbedActiveSpaceNotificationAPI.h"
#include "QuilletKit/System/SystemActiveSpaceNotificationAPI.h"

#include "Support/VirtualScheduler.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace QuilletKit;
using namespace std::chrono_literals;
using Source = DesktopTopologyChangeSource;

namespace {

// An event raised at a moment of the scenario, in milliseconds after the monitor started.
struct TimedSource
{
    // Time in milliseconds since m_origin, so expected changes read as absolute moments in the
    // scenario.
    int milliseconds = 0;
    Source source = Source::activeSpace;
    bool operator==(const TimedSource &) const = default;
};

// A folder watch driven by hand; it only delivers while started, as a real watch does.
class ScriptedFileMonitor final : public DesktopTopologyFileChangeMonitoring
{
public:
    // Starting again first drops the previous callback, so only the newest one can fire; `starts`
    // counts every call, restarts included.
    void start(std::function<void(Source)> onChange) override
    {
        stop();
        ++starts;
        m_onChange = std::move(onChange);
    }
    void stop() override { m_onChange = nullptr; }

    bool isWatching() const { return m_onChange != nullptr; }
    void simulate_change() const
    {
        if (m_onChange) {
            m_onChange(Source::spacesFile);
        }
    }

    // Counts start calls so a test can tell a restart apart from a single start.
    int starts = 0;

private:
    std::function<void(Source)> m_onChange;
};

} // namespace

Q_DECLARE_METATYPE(TimedSource)
Q_DECLARE_METATYPE(std::optional<Source>)

namespace QTest {
// Lets QCOMPARE print TimedSource lists on failure; the returned string must come from qstrdup
// because QTest releases it with delete[].
template<>
char *toString(const TimedSource &event)
{
    return qstrdup(QStringLiteral("%1 ms %2").arg(event.milliseconds).arg(toRaw(event.source)).toUtf8().constData());
}
} // namespace QTest

class tst_DesktopTopologyChangeMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sourcesHaveTheirRawValues_data();
    void sourcesHaveTheirRawValues();
    void everyEventHintsAndEachBurstChangesOnce_data();
    void everyEventHintsAndEachBurstChangesOnce();
    void theWindowOpensOnlyWhenTheHintIsDone();
    void stopDropsPendingCausesAndEventsInFlight();
    void restartingKeepsOneRegistrationAndOneWatch();
    void announcementsFromAnotherThreadAreHandledOnTheMainThread();
    void aRealFileInTheWatchedFolderWinsTheBurst();
    void aMissingFolderLeavesTheAnnouncementsWorking();
    void aSpaceSwitchOnTheSystemIsOneChangeOfTheSpacesFile();

private:
    // Rebuilds the monitor with a new file watch and, optionally, a notification source other than
    // the stub.
    void makeMonitor(std::unique_ptr<DesktopTopologyFileChangeMonitoring> fileMonitor,
                     ActiveSpaceNotificationAPI *notifications = nullptr);
    int elapsedMilliseconds() const;
    // Lets real file events and cross-thread calls arrive, and runs what they posted, until `condition` holds.
    bool waitFor(const std::function<bool()> &condition);

    // The monitor holds references to the scheduler and the stub, so both must outlive it. cleanup
    // and makeMonitor reset m_monitor before they are replaced.
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<StubbedActiveSpaceNotificationAPI> m_notifications;
    // Points into the file watch that m_monitor owns, so it is only valid while that monitor
    // lives.
    ScriptedFileMonitor *m_files = nullptr;
    std::unique_ptr<DesktopTopologyChangeMonitor> m_monitor;
    Concurrency::MonotonicTime m_origin;
    // When set, hints keep their completion here instead of finishing at once.
    bool m_holdHints = false;
    // Completion callbacks held back while m_holdHints is set; calling one later finishes that
    // hint.
    QList<std::function<void()>> m_heldHints;
    // The thread each hint ran on, one entry per hint; its size doubles as the count of hints run.
    QList<QThread *> m_hintThreads;
    QList<TimedSource> m_changes;
};

void tst_DesktopTopologyChangeMonitor::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_notifications = std::make_unique<StubbedActiveSpaceNotificationAPI>();
    m_holdHints = false;
    m_heldHints.clear();
    m_hintThreads.clear();
    m_changes.clear();
    auto files = std::make_unique<ScriptedFileMonitor>();
    // The raw pointer is taken before ownership moves into the monitor, and stored only after
    // makeMonitor, which clears m_files first.
    ScriptedFileMonitor *scripted = files.get();
    makeMonitor(std::move(files));
    m_files = scripted;
}

void tst_DesktopTopologyChangeMonitor::cleanup()
{
    m_monitor.reset();
    m_files = nullptr;
}

void tst_DesktopTopologyChangeMonitor::makeMonitor(std::unique_ptr<DesktopTopologyFileChangeMonitoring> fileMonitor,
                                                   ActiveSpaceNotificationAPI *notifications)
{
    // Cleared before the old monitor, and with it the pointed-to watch, is destroyed, so m_files
    // never dangles.
    m_files = nullptr;
    m_monitor.reset();
    m_monitor = std::make_unique<DesktopTopologyChangeMonitor>(
        notifications ? *notifications : *m_notifications, std::move(fileMonitor), *m_scheduler, 100ms,
        [this](std::function<void()> done) {
            m_hintThreads.append(QThread::currentThread());
            if (m_holdHints) {
                m_heldHints.append(std::move(done));
            } else {
                done();
            }
        },
        [this](Source source) {
            m_changes.append({elapsedMilliseconds(), source});
        });
    // Taken after construction so elapsed times count from the monitor's creation.
    m_origin = m_scheduler->now();
}

int tst_DesktopTopologyChangeMonitor::elapsedMilliseconds() const
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(m_scheduler->now() - m_origin).count());
}

bool tst_DesktopTopologyChangeMonitor::waitFor(const std::function<bool()> &condition)
{
    // qWaitFor spins the event loop, letting real file events and cross-thread posts arrive, and
    // runPending then runs whatever they queued on the virtual scheduler.
    return QTest::qWaitFor(
        [&] {
            m_scheduler->runPending();
            return condition();
        },
        5000);
}

void tst_DesktopTopologyChangeMonitor::sourcesHaveTheirRawValues_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<Source>>("source");
    QTest::newRow("active Space") << QStringLiteral("active-space") << std::optional(Source::activeSpace);
    QTest::newRow("Spaces file") << QStringLiteral("file") << std::optional(Source::spacesFile);
    // Only the raw spelling parses: the enumerator name and a different letter case are refused.
    QTest::newRow("case name is not a raw value") << QStringLiteral("spacesFile") << std::optional<Source>();
    QTest::newRow("other letter case") << QStringLiteral("File") << std::optional<Source>();
    QTest::newRow("empty") << QString() << std::optional<Source>();
}

void tst_DesktopTopologyChangeMonitor::sourcesHaveTheirRawValues()
{
    QFETCH(QString, raw);
    QFETCH(std::optional<Source>, source);
    QCOMPARE(fromRaw<Source>(raw), source);
    if (source) {
        QCOMPARE(toRaw(*source), raw);
    }
}

void tst_DesktopTopologyChangeMonitor::everyEventHintsAndEachBurstChangesOnce_data()
{
    QTest::addColumn<QList<TimedSource>>("events");
    QTest::addColumn<QList<TimedSource>>("changes");
    const Source active = Source::activeSpace;
    const Source file = Source::spacesFile;
    QTest::newRow("one active-Space change") << QList<TimedSource>{{0, active}} << QList<TimedSource>{{100, active}};
    // Each event restarts the window: 0, 30 and 60 ms give one change at 60 + 100 = 160.
    QTest::newRow("three changes 30 ms apart, one change after the third")
        << QList<TimedSource>{{0, active}, {30, active}, {60, active}} << QList<TimedSource>{{160, active}};
    QTest::newRow("a file event wins over an earlier active Space")
        << QList<TimedSource>{{0, active}, {50, file}} << QList<TimedSource>{{150, file}};
    // The file cause stays in force through the burst: the active Space at 99 restarts the window
    // to 199, but the change still reports the file.
    QTest::newRow("a file event wins over a later active Space")
        << QList<TimedSource>{{0, file}, {99, active}} << QList<TimedSource>{{199, file}};
    // The window opened at 0 expires at 100 before the event at 100 is handled, so that event
    // starts a second burst that ends at 200.
    QTest::newRow("an event at expiry opens a window of its own")
        << QList<TimedSource>{{0, active}, {100, file}} << QList<TimedSource>{{100, active}, {200, file}};
    QTest::newRow("quiet periods split the bursts")
        << QList<TimedSource>{{0, active}, {150, file}, {180, file}, {400, active}}
        << QList<TimedSource>{{100, active}, {280, file}, {500, active}};
}

void tst_DesktopTopologyChangeMonitor::everyEventHintsAndEachBurstChangesOnce()
{
    QFETCH(QList<TimedSource>, events);
    QFETCH(QList<TimedSource>, changes);

    m_monitor->start();
    for (qsizetype i = 0; i < events.size(); ++i) {
        // Event times are absolute, so the step is the gap from the current virtual time.
        m_scheduler->advanceBy(std::chrono::milliseconds(events[i].milliseconds - elapsedMilliseconds()));
        if (events[i].source == Source::activeSpace) {
            m_notifications->simulate_activeSpaceChange();
        } else {
            m_files->simulate_change();
        }
        // Every event hints, never inline but without delay.
        QCOMPARE(m_hintThreads.size(), i);
        m_scheduler->runPending();
        QCOMPARE(m_hintThreads.size(), i + 1);
    }
    // Two seconds is far past any 100 ms window, so every burst has been reported.
    m_scheduler->advanceBy(2s);

    QCOMPARE(m_changes, changes);
}

void tst_DesktopTopologyChangeMonitor::theWindowOpensOnlyWhenTheHintIsDone()
{
    m_holdHints = true;
    m_monitor->start();
    m_notifications->simulate_activeSpaceChange();
    // While the hint is held, no window runs, so 500 ms pass with no change.
    m_scheduler->advanceBy(500ms);
    QCOMPARE(m_heldHints.size(), 1);
    QVERIFY(m_changes.isEmpty());

    // The hint finishes at 500 ms, so the window ends at 600: nothing at 599, the change at 600.
    m_heldHints.first()();
    m_scheduler->advanceBy(99ms);
    QVERIFY(m_changes.isEmpty());
    m_scheduler->advanceBy(1ms);
    QCOMPARE(m_changes, (QList<TimedSource>{{600, Source::activeSpace}}));

    // A hint that reports twice counts once.
    m_heldHints.first()();
    m_scheduler->advanceBy(1s);
    QCOMPARE(m_changes.size(), 1);
}

void tst_DesktopTopologyChangeMonitor::stopDropsPendingCausesAndEventsInFlight()
{
    m_holdHints = true;
    m_monitor->start();

    // A file event collected in an open window.
    m_files->simulate_change();
    m_scheduler->runPending();
    m_heldHints.takeFirst()();
    m_scheduler->advanceBy(50ms);
    // A hint still at work, and an announcement not yet handed over.
    m_notifications->simulate_activeSpaceChange();
    m_scheduler->runPending();
    // This announcement is left queued on the scheduler, not yet run, to check that stop also
    // drops work still in flight.
    m_notifications->simulate_activeSpaceChange();
    QCOMPARE(m_heldHints.size(), 1);

    // After stop, the late hint completion and the queued announcement must produce neither a
    // change nor a new hint.
    m_monitor->stop();
    m_heldHints.takeFirst()();
    m_scheduler->advanceBy(1s);
    QCOMPARE(m_heldHints.size(), 0);
    QVERIFY(m_changes.isEmpty());
    QVERIFY(!m_files->isWatching());
    QCOMPARE(m_notifications->observerCount(), 0);

    // The next run starts from nothing: the old file cause is gone.
    m_holdHints = false;
    m_monitor->start();
    // The origin is reset so the restarted run's change is measured from its own start.
    m_origin = m_scheduler->now();
    m_notifications->simulate_activeSpaceChange();
    m_scheduler->advanceBy(1s);
    QCOMPARE(m_changes, (QList<TimedSource>{{100, Source::activeSpace}}));
}

void tst_DesktopTopologyChangeMonitor::restartingKeepsOneRegistrationAndOneWatch()
{
    m_monitor->start();
    // A second start must not register a second observer; the file watch is restarted, so `starts`
    // reaches 2 but one watch remains.
    m_monitor->start();
    QCOMPARE(m_notifications->observerCount(), 1);
    QCOMPARE(m_files->starts, 2);
    QVERIFY(m_files->isWatching());

    m_notifications->simulate_activeSpaceChange();
    m_files->simulate_change();
    m_scheduler->advanceBy(1s);
    QCOMPARE(m_hintThreads.size(), 2);
    // Both events hint separately but share one window, and the file cause wins.
    QCOMPARE(m_changes, (QList<TimedSource>{{100, Source::spacesFile}}));

    // Destroying a started monitor unregisters it; later announcements reach nobody.
    m_monitor.reset();
    QCOMPARE(m_notifications->observerCount(), 0);
    m_notifications->simulate_activeSpaceChange();
    m_scheduler->advanceBy(1s);
    QCOMPARE(m_hintThreads.size(), 2);
}

void tst_DesktopTopologyChangeMonitor::announcementsFromAnotherThreadAreHandledOnTheMainThread()
{
    m_monitor->start();
    // The announcement is posted from another thread; the monitor must move it to the thread that
    // owns the monitor before hinting.
    std::unique_ptr<QThread> poster(QThread::create([this] { m_notifications->simulate_activeSpaceChange(); }));
    poster->start();
    QVERIFY(poster->wait(5000));

    // The hint arrives through the event loop, so waitFor is needed rather than runPending alone.
    QVERIFY(waitFor([this] { return !m_hintThreads.isEmpty(); }));
    QCOMPARE(m_hintThreads, QList<QThread *>{QThread::currentThread()});
    m_scheduler->advanceBy(100ms);
    QCOMPARE(m_changes, (QList<TimedSource>{{100, Source::activeSpace}}));
}

void tst_DesktopTopologyChangeMonitor::aRealFileInTheWatchedFolderWinsTheBurst()
{
    QTemporaryDir preferences;
    QVERIFY(preferences.isValid());
    makeMonitor(std::make_unique<SpacesConfigurationFileChangeMonitor>(
        preferences.filePath(QStringLiteral("com.apple.spaces.plist"))));
    m_monitor->start();

    m_notifications->simulate_activeSpaceChange();
    // Runs the announcement's hint so that it does not race with the file event below.
    m_scheduler->runPending();
    QFile file(preferences.filePath(QStringLiteral("com.apple.spaces.plist")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("spaces");
    file.close();
    QVERIFY(waitFor([this] { return m_hintThreads.size() >= 2; }));

    // Both hints are done but the window has not expired, so no change is reported yet.
    QVERIFY(m_changes.isEmpty());
    m_scheduler->advanceBy(100ms);
    QCOMPARE(m_changes, (QList<TimedSource>{{100, Source::spacesFile}}));
}

void tst_DesktopTopologyChangeMonitor::aMissingFolderLeavesTheAnnouncementsWorking()
{
    QTemporaryDir home;
    auto files = std::make_unique<SpacesConfigurationFileChangeMonitor>(
        home.filePath(QStringLiteral("Library/Preferences/com.apple.spaces.plist")));
    SpacesConfigurationFileChangeMonitor *watch = files.get();
    makeMonitor(std::move(files));

    m_monitor->start();
    // A failed watch must not stop the monitor from handling announcements.
    QVERIFY(!watch->isWatching());
    m_notifications->simulate_activeSpaceChange();
    m_scheduler->advanceBy(1s);
    QCOMPARE(m_changes, (QList<TimedSource>{{100, Source::activeSpace}}));
}

void tst_DesktopTopologyChangeMonitor::aSpaceSwitchOnTheSystemIsOneChangeOfTheSpacesFile()
{
    QTemporaryDir hostState;
    QVERIFY(hostState.isValid());
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate({}), hostState.path());
    SystemActiveSpaceNotificationAPI notifications(desktop.workspace());
    makeMonitor(std::make_unique<SpacesConfigurationFileChangeMonitor>(desktop.spacesPreferencesFilePath()),
                &notifications);
    m_monitor->start();

    // The switch is announced and rewrites the Spaces file.
    desktop.switchToSpace(0, 2);
    QVERIFY(waitFor([this] { return m_hintThreads.size() >= 2; }));
    m_scheduler->advanceBy(100ms);
    QCOMPARE(m_changes, (QList<TimedSource>{{100, Source::spacesFile}}));

    // Destroying the monitor must remove its observer from the workspace's notification centre.
    m_monitor.reset();
    QCOMPARE(desktop.workspace().notificationCenter().observerCount(
                 PlatformHost::Workspace::activeSpaceDidChangeNotification()),
             0);
}

QTEST_GUILESS_MAIN(tst_DesktopTopologyChangeMonitor)
#include "tst_DesktopTopologyChangeMonitor.moc"
