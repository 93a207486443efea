/*
 * Runs strip readings end to end over a simulated host with two displays of three desktops each:
 * Mission Control's accessibility tree, the thumbnail frame service's snapshot and identity lines,
 * the store's observation and the projected overlay desktops. `init` builds a fresh simulated
 * desktop, a virtual scheduler and executor, the service and a store on a per-test state file, and
 * `cleanup` tears them down. `refresh` does one runtime-style pass and is called after every
 * change. The other helpers turn managed Space IDs into thumbnails, identity keys and projected
 * desktops. The tests check that names and palette slots stay with their desktops through
 * insertion, removal and reordering, and that readings which produce no snapshot leave stored
 * names untouched.
 */
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/DesktopState/DesktopStateFileManager.h"
#include "QuilletKit/DesktopState/ObservedDesktopStripState.h"
#include "QuilletKit/MissionControl/AccessibilityMissionControlThumbnailFrameService.h"
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/Runtime/DesktopStripOverlayProjector.h"
#include "QuilletKit/System/SystemDesktopSpaceAPI.h"
#include "QuilletKit/System/SystemDockAccessibilityAPI.h"

#include "PlatformHost/SimulatedDesktop.h"
#include "Support/LogCapture.h"
#include "Support/VirtualBackgroundExecutor.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;

// One strip reading's road through the system, over the simulated desktop and the real store on a temporary state
// file: Mission Control's tree, the frame service's snapshot, the observation, the store's reconciliation and the
// projected overlay desktops, while desktops are added, removed and reordered.
class tst_MissionControlStripPipeline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void namesFollowTheirDesktopsThroughTopologyChanges();
    void untrustworthyReadingsChangeNoStoredName();

private:
    // The outcome of one refresh. The snapshot is empty when the service published none, and
    // desktops then stays empty too.
    struct Refresh
    {
        std::optional<MissionControlStripSnapshot> snapshot;
        QStringList identityLines;
        QList<OverlayDesktop> desktops;
    };

    // What the runtime's refresh does with one reading; without a snapshot the store only sees the lines.
    Refresh refresh();
    // The identity key the strip gives the desktop with this managed Space ID.
    QString keyOf(quint64 managedSpaceId) const;
    // Looks up the simulated thumbnail by Space ID; qFatal aborts the whole run for an ID that has
    // no thumbnail.
    PlatformHost::MissionControlThumbnail thumbnailOf(quint64 managedSpaceId) const;
    // Where a strip reading puts the thumbnail: readings flip against the top of the first screen's visible frame,
    // which lies the menu bar's height below the top its full frame.
    QRectF stripFrameOf(const PlatformHost::MissionControlThumbnail &thumbnail) const;
    // The projected desktop of the Space.
    std::optional<OverlayDesktop> desktopOf(const Refresh &refresh, quint64 managedSpaceId) const;
    // Uses the scenario's current display and space order, so the same indices can name a
    // different Space after desktops are added or removed.
    quint64 spaceAt(int displayIndex, int spaceIndex) const;
    // Returns "hash=name" pairs for every record with a custom name, sorted so comparisons do not
    // depend on record order.
    QStringList storedNames() const;

    // One temporary folder serves the whole run; each test function writes into its own subfolder,
    // named after the function.
    QTemporaryDir m_folder;
    std::unique_ptr<PlatformHost::SimulatedDesktop> m_desktop;
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    // Background work posted to this executor runs only when the virtual scheduler is driven,
    // which is why refresh calls runUntilIdle.
    std::unique_ptr<TestSupport::VirtualBackgroundExecutor> m_executor;
    std::unique_ptr<AccessibilityMissionControlThumbnailFrameService> m_service;
    std::unique_ptr<AppDesktopStateStore> m_store;
};

void tst_MissionControlStripPipeline::initTestCase()
{
    // Test mode points Qt's standard locations at test-only paths, so the run does not touch the
    // user's real ones.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_folder.isValid());
}

void tst_MissionControlStripPipeline::init()
{
    PlatformHost::GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 3;
    // Two displays of three desktops give the six thumbnails that the first test expects.
    m_desktop = std::make_unique<PlatformHost::SimulatedDesktop>(PlatformHost::Scenario::generate(options));
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_executor = std::make_unique<TestSupport::VirtualBackgroundExecutor>(*m_scheduler);
    // The service reads Mission Control through the simulated Dock accessibility API and the
    // active desktop through the simulated window server. All its work runs on the virtual
    // executor.
    m_service = std::make_unique<AccessibilityMissionControlThumbnailFrameService>(
        std::make_shared<DockMissionControlAccessibilitySnapshotReader>(
            std::make_shared<SystemDockAccessibilityAPI>(*m_desktop), m_desktop->operatingSystemMajorVersion()),
        ActiveDesktopReader(std::make_shared<SystemDesktopSpaceAPI>(m_desktop->windowServer())),
        m_desktop->operatingSystemMajorVersion(), *m_executor);
    // A per-function state file means names saved in one test never appear in another.
    const QString stateFile =
        m_folder.filePath(QStringLiteral("%1/quillet.json").arg(QLatin1String(QTest::currentTestFunction())));
    m_store = std::make_unique<AppDesktopStateStore>(stateFile, DesktopStateFileManager::createSystem());
}

void tst_MissionControlStripPipeline::cleanup()
{
    // The service is released before the executor and scheduler it was given by reference, and the
    // desktop, over which the APIs were built, goes last.
    m_store.reset();
    m_service.reset();
    m_executor.reset();
    m_scheduler.reset();
    m_desktop.reset();
}

tst_MissionControlStripPipeline::Refresh tst_MissionControlStripPipeline::refresh()
{
    Refresh result;
    m_service->currentStripSnapshot(
        [&result](std::optional<MissionControlStripSnapshot> snapshot) { result.snapshot = std::move(snapshot); });
    // The snapshot callback only fires once the scheduler runs, so each request is drained before
    // the next one is issued.
    m_scheduler->runUntilIdle();
    m_service->currentLiveDesktopStripIdentityDiagnostics(
        [&result](QStringList lines) { result.identityLines = lines; });
    m_scheduler->runUntilIdle();

    // With no snapshot, the store sees empty hash and display maps plus only the identity lines,
    // and nothing is projected.
    if (!result.snapshot) {
        m_store->observeObservedStrip(ObservedDesktopStripState::observingAXHashes({}, result.identityLines, {}, {}));
        return result;
    }
    const MissionControlStripSnapshot &snapshot = *result.snapshot;
    // The snapshot's display maps are copied into QHash objects through their iterator ranges.
    m_store->observeObservedStrip(ObservedDesktopStripState::observingAXHashes(
        snapshot.desktopHashes, result.identityLines,
        QHash<QString, QString>(snapshot.displayIdentifiersByHash.cbegin(), snapshot.displayIdentifiersByHash.cend()),
        QHash<QString, QString>(snapshot.displayNames.cbegin(), snapshot.displayNames.cend())));
    QList<DesktopIdentity> identities;
    // One identity per slot in strip order. A slot without hash text gets an identity built from
    // an empty string.
    for (const MissionControlStripSlot &slot : snapshot.slots) {
        identities.append(DesktopIdentity(slot.axHashText.value_or(QString())));
    }
    // Projection reads the store's state after this observation, so names saved before the refresh
    // show up.
    result.desktops = DesktopStripOverlayProjector().project(snapshot, identities, m_store->stateSnapshot());
    return result;
}

PlatformHost::MissionControlThumbnail tst_MissionControlStripPipeline::thumbnailOf(quint64 managedSpaceId) const
{
    for (const PlatformHost::MissionControlThumbnail &thumbnail : m_desktop->missionControlThumbnails()) {
        if (thumbnail.managedSpaceId == managedSpaceId) {
            return thumbnail;
        }
    }
    qFatal("no thumbnail for Space %llu", managedSpaceId);
}

QRectF tst_MissionControlStripPipeline::stripFrameOf(const PlatformHost::MissionControlThumbnail &thumbnail) const
{
    const PlatformHost::HostDisplay first = m_desktop->scenario().displays.first();
    // Full bottom minus visible bottom. For example, a full frame with y=0 and height 900 and a
    // visible frame with y=0 and height 875 give 25, so a thumbnail at y=100 reads at y=75.
    const qreal menuBar =
        (first.frame.y() + first.frame.height()) - (first.visibleFrame.y() + first.visibleFrame.height());
    return thumbnail.frame.translated(0, -menuBar);
}

QString tst_MissionControlStripPipeline::keyOf(quint64 managedSpaceId) const
{
    const PlatformHost::MissionControlThumbnail thumbnail = thumbnailOf(managedSpaceId);
    const QString display =
        PlatformHost::Screens::uuidString(m_desktop->scenario().displays.at(thumbnail.displayIndex).uuid);
    // The key pairs the display's UUID string with the hash text of the thumbnail's accessibility
    // element, the same key the store uses for names.
    return DesktopIdentity::onDisplay(display,
                                      accessibilityHashText(m_desktop->accessibility().hash(thumbnail.element)))
        .rawValue();
}

std::optional<OverlayDesktop> tst_MissionControlStripPipeline::desktopOf(const Refresh &refresh,
                                                                         quint64 managedSpaceId) const
{
    const QString key = keyOf(managedSpaceId);
    for (const OverlayDesktop &desktop : refresh.desktops) {
        // The projected desktop's identity is compared with an identity built from the raw key
        // string.
        if (desktop.identity().identity() == std::optional(DesktopIdentity(key))) {
            return desktop;
        }
    }
    return std::nullopt;
}

quint64 tst_MissionControlStripPipeline::spaceAt(int displayIndex, int spaceIndex) const
{
    return m_desktop->scenario().displays.at(displayIndex).spaces.at(spaceIndex).managedSpaceId;
}

QStringList tst_MissionControlStripPipeline::storedNames() const
{
    QStringList names;
    // Records without a custom name are left out.
    for (const AXOverlayRecordSnapshot &record : m_store->axOverlayRecords()) {
        if (record.customName) {
            names.append(record.axHashText + QLatin1Char('=') + record.customName->rawValue());
        }
    }
    names.sort();
    return names;
}

void tst_MissionControlStripPipeline::namesFollowTheirDesktopsThroughTopologyChanges()
{
    // Mission Control must be open for the strip to have thumbnails to read.
    m_desktop->openMissionControl();
    Refresh opened = refresh();
    QVERIFY(opened.snapshot);
    QCOMPARE(opened.desktops.size(), 6);
    // One overlay desktop per thumbnail, each at its thumbnail's frame.
    for (const PlatformHost::MissionControlThumbnail &thumbnail : m_desktop->missionControlThumbnails()) {
        const std::optional<OverlayDesktop> desktop = desktopOf(opened, thumbnail.managedSpaceId);
        QVERIFY(desktop);
        QCOMPARE(desktop->thumbnailFrame(), std::optional(stripFrameOf(thumbnail)));
        // Until a name is saved, each desktop shows its default name.
        QCOMPARE(desktop->displaySource(), OverlayDesktop::DisplaySource::default_);
    }

    // Mail is the third desktop on the first display, and Code is the second desktop on the second
    // display.
    const quint64 mail = spaceAt(0, 2);
    const quint64 code = spaceAt(1, 1);
    // Names are saved under the keys the strip shows right now, before any topology change.
    m_store->saveName(QStringLiteral("Mail"), keyOf(mail));
    m_store->saveName(QStringLiteral("Code"), keyOf(code));
    m_store->savePaletteSlot(QStringLiteral("slot-teal"), keyOf(code));
    Refresh named = refresh();
    QCOMPARE(desktopOf(named, mail)->displayName(), QStringLiteral("Mail"));
    QCOMPARE(desktopOf(named, mail)->displaySource(), OverlayDesktop::DisplaySource::custom);
    QCOMPARE(desktopOf(named, code)->displayName(), QStringLiteral("Code"));
    QCOMPARE(desktopOf(named, code)->colorSelection().slotID, QStringLiteral("slot-teal"));

    // A desktop added to the first display: the identity lines name the insertion, the names stay put.
    const std::optional<int> added = m_desktop->addDesktop(0);
    QVERIFY(added);
    Refresh inserted = refresh();
    QCOMPARE(inserted.desktops.size(), 7);
    // The hint's index is a position in the whole strip, across both displays, not a position
    // within the display.
    const int insertedAt = int(inserted.snapshot->desktopHashes.indexOf(keyOf(spaceAt(0, *added))));
    QVERIFY(insertedAt >= 0);
    QCOMPARE(inserted.snapshot->topologyMutationHint,
             std::optional(MissionControlStripTopologyMutationHint::insertion(insertedAt)));
    // The trailing space stops index 1 from also matching index 10 or above; exactly one summary
    // line must name the insertion.
    QVERIFY(inserted.identityLines.filter(QStringLiteral("insertionIndex=%1 ").arg(insertedAt)).size() == 1);
    QCOMPARE(desktopOf(inserted, mail)->displayName(), QStringLiteral("Mail"));
    QCOMPARE(desktopOf(inserted, code)->displayName(), QStringLiteral("Code"));

    // The desktop in front of "Code" removed: the removal is named, "Code" moves to its new place with its name.
    const quint64 removed = spaceAt(1, 0);
    // The removal hint indexes the previous reading, so the position is taken from the snapshot
    // before the removal.
    const int removedAt = int(inserted.snapshot->desktopHashes.indexOf(keyOf(removed)));
    // Code's frame is captured now, because after the removal it moves into a new place; the test
    // checks that it changed.
    const std::optional<QRectF> codeFrameBefore = desktopOf(inserted, code)->thumbnailFrame();
    QVERIFY(m_desktop->removeSpace(1, 0));
    Refresh afterRemoval = refresh();
    QCOMPARE(afterRemoval.desktops.size(), 6);
    QCOMPARE(afterRemoval.snapshot->topologyMutationHint,
             std::optional(MissionControlStripTopologyMutationHint::removal(removedAt)));
    QVERIFY(afterRemoval.identityLines.filter(QStringLiteral("removalIndex=%1 ").arg(removedAt)).size() == 1);
    QCOMPARE(desktopOf(afterRemoval, code)->displayName(), QStringLiteral("Code"));
    QCOMPARE(desktopOf(afterRemoval, code)->thumbnailFrame(), std::optional(stripFrameOf(thumbnailOf(code))));
    QVERIFY(desktopOf(afterRemoval, code)->thumbnailFrame() != codeFrameBefore);
    QCOMPARE(desktopOf(afterRemoval, code)->colorSelection().slotID, QStringLiteral("slot-teal"));

    // "Mail" dragged in front of the first desktop: Mission Control shows the same buttons with their places swapped.
    const PlatformHost::MissionControlThumbnail first = thumbnailOf(spaceAt(0, 0));
    const PlatformHost::MissionControlThumbnail mailThumbnail = thumbnailOf(mail);
    const QString position = QStringLiteral("AXPosition");
    // Swapping the two AXPosition answers makes the reading put each thumbnail at the other's
    // place, with no desktop added or removed.
    m_desktop->faults().setAttributeAnswer(
        first.element, position,
        PlatformHost::AttributeAnswer::of(PlatformHost::Value::point(mailThumbnail.accessibilityFrame.topLeft())));
    m_desktop->faults().setAttributeAnswer(
        mailThumbnail.element, position,
        PlatformHost::AttributeAnswer::of(PlatformHost::Value::point(first.accessibilityFrame.topLeft())));
    // Both indices come from the reading before the swap.
    const int mailBefore = int(afterRemoval.snapshot->desktopHashes.indexOf(keyOf(mail)));
    const int firstBefore = int(afterRemoval.snapshot->desktopHashes.indexOf(keyOf(spaceAt(0, 0))));
    Refresh reordered = refresh();
    // A pure reorder gives no insertion or removal hint, only the map.
    QCOMPARE(reordered.snapshot->topologyMutationHint, std::optional<MissionControlStripTopologyMutationHint>());
    const std::optional<QList<int>> map = reordered.snapshot->currentToPreviousIndexMap;
    QVERIFY(map);
    // The map goes from current index to previous index. The slot at firstBefore now holds Mail,
    // which was previously at mailBefore, and the reverse holds for the other slot.
    QCOMPARE(map->at(firstBefore), mailBefore);
    QCOMPARE(map->at(mailBefore), firstBefore);
    QCOMPARE(desktopOf(reordered, mail)->displayName(), QStringLiteral("Mail"));
    QCOMPARE(desktopOf(reordered, mail)->thumbnailFrame(), std::optional(stripFrameOf(first)));
    // The desktop now at Mail's old place stays unnamed, so the name followed Mail and did not
    // stay with the position.
    QCOMPARE(desktopOf(reordered, spaceAt(0, 0))->displaySource(), OverlayDesktop::DisplaySource::default_);

    // The state file holds the names under the keys the strip shows now.
    AppDesktopStateStore reloaded(m_store->filePath(), DesktopStateFileManager::createSystem());
    QCOMPARE(reloaded.overlayState(keyOf(mail))->customName->rawValue(), QStringLiteral("Mail"));
    QCOMPARE(reloaded.overlayState(keyOf(code))->customName->rawValue(), QStringLiteral("Code"));
}

void tst_MissionControlStripPipeline::untrustworthyReadingsChangeNoStoredName()
{
    m_desktop->openMissionControl();
    QVERIFY(refresh().snapshot);
    const quint64 work = spaceAt(0, 1);
    m_store->saveName(QStringLiteral("Work"), keyOf(work));
    m_store->saveName(QStringLiteral("Play"), keyOf(spaceAt(1, 2)));
    const QStringList names = storedNames();

    // Two desktops of one display answer with one hash: their identities cannot be told apart.
    TestSupport::LogCapture log;
    const PlatformHost::MissionControlThumbnail twin = thumbnailOf(spaceAt(0, 0));
    // Work's element now reports the first desktop's hash, so two thumbnails on the first display
    // share one hash.
    m_desktop->faults().setElementHash(thumbnailOf(work).element, m_desktop->accessibility().hash(twin.element));
    const Refresh ambiguous = refresh();
    // The service publishes no snapshot and logs that its inventory is incomplete, so the store
    // receives only the identity lines.
    QVERIFY(!ambiguous.snapshot);
    QVERIFY(log.lines().contains(QStringLiteral(
        "AccessibilityMissionControlThumbnailFrameService: AX inventory incomplete; no snapshot published")));
    // Because there was no snapshot to reconcile against, every stored name is unchanged.
    QCOMPARE(storedNames(), names);

    // A strip whose thumbnails changed while they were read.
    m_desktop->faults().clearAccessibilityFaults();
    const PlatformHost::Element list = m_desktop->elementsWithIdentifier(QStringLiteral("mc.spaces.list")).first();
    // The spaces list is scripted to answer one children request with an empty list, which makes
    // this reading inconsistent.
    m_desktop->faults().scriptAttributeAnswers(
        list, QStringLiteral("AXChildren"),
        {PlatformHost::AttributeAnswer::of(PlatformHost::Value(PlatformHost::ValueList{}))});
    // This inconsistent reading also yields no snapshot, and the names stay as they were.
    QVERIFY(!refresh().snapshot);
    QCOMPARE(storedNames(), names);
    // Nor did the state file lose them.
    AppDesktopStateStore reloaded(m_store->filePath(), DesktopStateFileManager::createSystem());
    QCOMPARE(reloaded.overlayState(keyOf(work))->customName->rawValue(), QStringLiteral("Work"));

    // Once the strip reads soundly again, the names are where they were.
    const Refresh recovered = refresh();
    QVERIFY(recovered.snapshot);
    QCOMPARE(desktopOf(recovered, work)->displayName(), QStringLiteral("Work"));
}

QTEST_GUILESS_MAIN(tst_MissionControlStripPipeline)
#include "tst_MissionControlStripPipeline.moc"
