/*
 * Keeps the per-desktop records in memory and in one state file. The constructor and load() read
 * the file, observeObservedStrip reconciles each accepted strip with the records, saveName and
 * savePaletteSlot edit one record, and the resets clear them. Every property goes through a setter
 * that emits only when the value differs. Each change that matters is rewritten in full by
 * persistDurableState, which first moves aside a file that loading flagged, then writes
 * atomically, and passes the change to the event log only after a successful write.
 */
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"

#include "QuilletKit/DesktopState/DesktopRecordRetention.h"
#include "QuilletKit/DesktopState/DesktopStateFileManager.h"
#include "QuilletKit/DesktopState/PersistedAppDesktopModel.h"
#include "QuilletKit/DesktopState/PersistedStateLoader.h"
#include "QuilletKit/DesktopState/StripReconciliation.h"

#include "Concurrency/SystemWallClock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QThread>

namespace QuilletKit {

// A null clock falls back to the system wall clock. The palette starts as the default until
// loading replaces it.
AppDesktopStateStore::AppDesktopStateStore(const QString &filePath,
                                           std::shared_ptr<DesktopStateFileManager> fileManager,
                                           std::shared_ptr<const Concurrency::WallClock> clock, QObject *parent)
    : QObject(parent)
    , m_boundary(Degradation::boundary(QStringLiteral("AppDesktopStateStore")))
    , m_filePath(filePath)
    , m_axEventLog(filePath)
    , m_fileManager(std::move(fileManager))
    , m_clock(clock ? std::move(clock) : std::make_shared<Concurrency::SystemWallClock>())
    , m_palette(DesktopPalette::defaultPalette())
{
    // Every file operation dereferences the manager, so a null one is a precondition violation.
    Q_ASSERT(m_fileManager);
    // A temporary of the write pattern beside the file that has not changed for a while is what a process killed
    // mid-save left behind.
    if (hasUsableFilePath()) {
        for (const QString &name : m_fileManager->removeStaleTemporaries(m_filePath)) {
            m_boundary.report(QStringLiteral("Removed %1, left behind by an interrupted save").arg(name));
        }
    }
    // Leaves the sync status pending until the first strip is accepted.
    applyLoadedState();
}

AppDesktopStateStore::~AppDesktopStateStore() = default;

QList<DesktopDisplaySummary> AppDesktopStateStore::displaySummaries() const
{
    QHash<QString, int> countByDisplay;
    for (const AXOverlayRecordSnapshot &record : m_axOverlayRecords) {
        // Only records with both a last known strip order and a display position count; e.g. three
        // on display A and one on B give A:3 and B:1.
        if (record.lastKnownVisibleOrder && record.displayPosition) {
            ++countByDisplay[record.displayPosition->displayIdentifier];
        }
    }
    QStringList displays = countByDisplay.keys();
    // Hash keys come out in no fixed order; sorting with the retention rules' text ordering keeps
    // the summary order stable between calls.
    std::sort(displays.begin(), displays.end(), DesktopRecordRetention::textLess);

    QList<DesktopDisplaySummary> summaries;
    summaries.reserve(displays.size());
    for (const QString &display : std::as_const(displays)) {
        // A display that the last accepted strip did not name shows the generic label "Display".
        summaries.append(
            {display, m_displayNames.value(display, QStringLiteral("Display")), countByDisplay.value(display)});
    }
    return summaries;
}

void AppDesktopStateStore::load()
{
    applyLoadedState();
}

bool AppDesktopStateStore::hasUsableFilePath() const
{
    // A relative path (no data folder could be found) would read and write whatever folder the process happens to
    // run in: the store then keeps the names in memory only.
    return QDir::isAbsolutePath(m_filePath);
}

void AppDesktopStateStore::applyLoadedState()
{
    if (!hasUsableFilePath()) {
        // Reported again on every load() while the path stays relative.
        m_boundary.report(QStringLiteral("No usable location for the persisted desktop model; keeping it in memory"));
    }
    const SanitizedPersistedState loaded =
        hasUsableFilePath() ? PersistedStateLoader::loadPersistedState(m_filePath, *m_fileManager, m_boundary)
                            : SanitizedPersistedState{};
    // Makes the first write after this load move the existing file aside instead of overwriting
    // it.
    m_backupBeforeReplacing = loaded.needsBackupBeforeReplacing();
    setAXOverlayRecords(loaded.records);
    setPalette(loaded.palette);
    // The visible strip is never persisted, so after loading readers see no strip until a new one
    // is accepted.
    setVisibleStripState({});
    setSyncStatus(AXOverlaySyncStatus::pending());
}

void AppDesktopStateStore::observeObservedStrip(const ObservedDesktopStripState &strip)
{
    Q_ASSERT(thread() == QThread::currentThread());
    // A rejected strip leaves records, visible state and sync status untouched. It is only kept
    // for inspection, and the next accepted strip clears it.
    if (!StripReconciliation::isAcceptable(strip)) {
        m_boundary.report(QStringLiteral("Ignored incomplete, ambiguous, or over-capacity desktop inventory"));
        setLastRejectedStrip(strip);
        return;
    }
    setLastRejectedStrip(std::nullopt);
    // Display names follow every accepted strip, even one that changes no record.
    setDisplayNames(strip.displayNames);

    const StripReconciliation::Result result =
        StripReconciliation::reconciled(m_axOverlayRecords, strip, m_palette, now());
    const bool changed = !DesktopRecordRetention::logicallyEqual(m_axOverlayRecords, result.records);

    QList<AXVisibleOverlayState> visible;
    visible.reserve(strip.slots.size());
    for (qsizetype i = 0; i < strip.slots.size(); ++i) {
        // Each slot's index becomes its visible order, so the third slot gets order 2. The hash
        // text is dereferenced without a check once the strip has passed isAcceptable.
        visible.append({*strip.slots.at(i).axHashText, int(i)});
    }
    setVisibleStripState(visible);
    // The count is the number of slots in the accepted strip.
    setSyncStatus(AXOverlaySyncStatus::synchronized(int(strip.slots.size())));

    // A mere refresh of last-seen times is not worth a write.
    if (!changed) {
        // The reconciled records are dropped here, so the in-memory last-seen times stay as they
        // were until a logical change comes.
        return;
    }
    // Known to differ: no need to compare the lists again.
    m_axOverlayRecords = result.records;
    Q_EMIT axOverlayRecordsChanged();
    // A result flagged as recovered is logged as batchRemapped; any other change is logged as
    // liveStripUpdated.
    const auto kind = result.recovered ? AppDesktopStateHistoryEntry::Kind::batchRemapped
                                       : AppDesktopStateHistoryEntry::Kind::liveStripUpdated;
    // The write's result is ignored. The new records and the emitted signal stand even when the
    // file could not be written, and the failure has already been reported.
    persistDurableState(ChangeEvent{kind, QStringLiteral("%1 visible desktops").arg(strip.slots.size())});
}

std::optional<AXOverlayRecordSnapshot> AppDesktopStateStore::overlayState(const QString &axHash) const
{
    const qsizetype index = indexOfRecord(axHash);
    if (index < 0) {
        return std::nullopt;
    }
    return m_axOverlayRecords.at(index);
}

void AppDesktopStateStore::saveName(const QString &name, const QString &axHash)
{
    Q_ASSERT(thread() == QThread::currentThread());
    const qsizetype index = indexOfRecord(axHash);
    if (index < 0) {
        return;
    }
    // An invalid name clears the custom name: the desktop goes back to its default label.
    const std::optional<DesktopName> validated = DesktopName::create(name);
    AXOverlayRecordSnapshot &record = m_axOverlayRecords[index];
    // Validated values are compared, so retyping the same name, or saving an invalid name over no
    // name, writes nothing.
    if (record.customName == validated) {
        return;
    }
    record.customName = validated;
    // An edit counts as seeing the desktop and refreshes its last-seen time.
    record.lastSeenAt = now();
    Q_EMIT axOverlayRecordsChanged();
    persistDurableState(ChangeEvent{AppDesktopStateHistoryEntry::Kind::nameSaved, axHash});
}

void AppDesktopStateStore::savePaletteSlot(const QString &slotID, const QString &axHash)
{
    Q_ASSERT(thread() == QThread::currentThread());
    const qsizetype index = indexOfRecord(axHash);
    if (index < 0) {
        return;
    }
    // The stored id is the one the palette's slot lookup yields, which need not be slotID as
    // given.
    const QString &resolved = m_palette.slot(slotID).id;
    AXOverlayRecordSnapshot &record = m_axOverlayRecords[index];
    if (record.paletteSlotID == resolved) {
        return;
    }
    record.paletteSlotID = resolved;
    record.lastSeenAt = now();
    Q_EMIT axOverlayRecordsChanged();
    persistDurableState(ChangeEvent{AppDesktopStateHistoryEntry::Kind::overlayColorSaved, axHash});
}

AXOverlayStateSnapshot AppDesktopStateStore::stateSnapshot() const
{
    return {m_axOverlayRecords, m_palette, m_visibleStripState, m_syncStatus, m_history};
}

void AppDesktopStateStore::clearHistory()
{
    // Neither the cleared history nor the reset counter is written to disk, and each signal fires
    // only on a real change.
    if (!m_history.isEmpty()) {
        m_history.clear();
        Q_EMIT historyChanged();
    }
    if (m_nextHistoryID != 1) {
        m_nextHistoryID = 1;
        Q_EMIT nextHistoryIDChanged();
    }
}

void AppDesktopStateStore::resetState()
{
    // The in-memory state is cleared first, so the reset holds even when the file can't be
    // removed. Unlike resetDesktopOverlayState, this writes nothing and logs no event.
    setAXOverlayRecords({});
    setPalette(DesktopPalette::defaultPalette());
    setVisibleStripState({});
    setSyncStatus(AXOverlaySyncStatus::pending());
    if (!hasUsableFilePath() || !m_fileManager->fileExists(m_filePath)) {
        return;
    }
    // The user asked to forget everything, the unusable file included.
    if (m_fileManager->removeFile(m_filePath)) {
        // With the file gone, the next write has nothing to move aside.
        m_backupBeforeReplacing = false;
    } else {
        m_boundary.report(QStringLiteral("Failed to remove persisted desktop model file"));
    }
}

void AppDesktopStateStore::resetDesktopOverlayState()
{
    // The palette is kept. The write below stores an empty record list and goes through the same
    // backup step as any other write.
    setAXOverlayRecords({});
    setVisibleStripState({});
    setSyncStatus(AXOverlaySyncStatus::pending());
    persistDurableState(ChangeEvent{AppDesktopStateHistoryEntry::Kind::reset, QString()});
}

bool AppDesktopStateStore::persistDurableState(const std::optional<ChangeEvent> &event)
{
    // The model writes its own JSON and every value it holds has a JSON form, so encoding has no failure to report.
    const QByteArray encoded = PersistedAppDesktopModel::fromRecords(m_axOverlayRecords).encode();

    // A file that could not be moved aside is kept unchanged: the write fails like any other.
    if (m_backupBeforeReplacing && !backUpUnusableFile()) {
        m_boundary.report(QStringLiteral("Failed to write persisted desktop model"));
        return false;
    }
    // The folder is created before every write, so a data folder removed while the app runs is
    // made again.
    if (!hasUsableFilePath() || !m_fileManager->createDirectory(QFileInfo(m_filePath).path()) ||
        !m_fileManager->writeAtomically(m_filePath, encoded)) {
        m_boundary.report(QStringLiteral("Failed to write persisted desktop model"));
        return false;
    }
    // Only a successful write reaches the event log; a failed one records no event.
    if (event) {
        m_axEventLog.record(event->kind, event->details);
    }
    return true;
}

bool AppDesktopStateStore::backUpUnusableFile()
{
    if (!m_fileManager->fileExists(m_filePath)) {
        // With nothing on disk to keep, the flag is cleared so later writes skip this step.
        m_backupBeforeReplacing = false;
        return true;
    }
    // now() gives seconds as a double; e.g. 1.5 s becomes 1500 ms for the backup's UTC time.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(now() * 1000.0), Qt::UTC);
    if (const std::optional<QString> backup = m_fileManager->moveAside(m_filePath, when)) {
        m_backupBeforeReplacing = false;
        m_boundary.report(
            QStringLiteral("Moved the previous persisted desktop model file to %1 before replacing it").arg(*backup));
        return true;
    }
    m_boundary.report(
        QStringLiteral("Failed to back up the previous persisted desktop model file; left it in place unchanged"));
    // The flag stays set, so the next write tries the backup again before it touches the file.
    return false;
}

qsizetype AppDesktopStateStore::indexOfRecord(const QString &axHash) const
{
    // The first match is returned, and the store keeps at most one record per hash text. A miss
    // yields -1, which callers treat as an unknown desktop.
    for (qsizetype i = 0; i < m_axOverlayRecords.size(); ++i) {
        if (m_axOverlayRecords.at(i).axHashText == axHash) {
            return i;
        }
    }
    return -1;
}

double AppDesktopStateStore::now() const
{
    // Every timestamp the store sets or writes is read through the injected clock.
    return m_clock->secondsSince1970();
}

void AppDesktopStateStore::setLastRejectedStrip(const std::optional<ObservedDesktopStripState> &strip)
{
    // Each setter emits its signal only on a real change, so reloading the same state or seeing
    // the same strip again sends nothing.
    if (m_lastRejectedStrip == strip) {
        return;
    }
    m_lastRejectedStrip = strip;
    Q_EMIT lastRejectedStripChanged();
}

void AppDesktopStateStore::setDisplayNames(const QHash<QString, QString> &names)
{
    if (m_displayNames == names) {
        return;
    }
    m_displayNames = names;
    Q_EMIT displayNamesChanged();
}

void AppDesktopStateStore::setAXOverlayRecords(const QList<AXOverlayRecordSnapshot> &records)
{
    if (m_axOverlayRecords == records) {
        return;
    }
    m_axOverlayRecords = records;
    Q_EMIT axOverlayRecordsChanged();
}

void AppDesktopStateStore::setPalette(const DesktopPalette &palette)
{
    if (m_palette == palette) {
        return;
    }
    m_palette = palette;
    Q_EMIT paletteChanged();
}

void AppDesktopStateStore::setVisibleStripState(const QList<AXVisibleOverlayState> &state)
{
    if (m_visibleStripState == state) {
        return;
    }
    m_visibleStripState = state;
    Q_EMIT visibleStripStateChanged();
}

void AppDesktopStateStore::setSyncStatus(const AXOverlaySyncStatus &status)
{
    if (m_syncStatus == status) {
        return;
    }
    m_syncStatus = status;
    Q_EMIT syncStatusChanged();
}

} // namespace QuilletKit
