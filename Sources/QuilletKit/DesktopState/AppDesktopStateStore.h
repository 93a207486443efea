#pragma once

#include "QuilletKit/DesktopState/AXOverlayStateSnapshot.h"
#include "QuilletKit/DesktopState/AppDesktopManaging.h"
#include "QuilletKit/DesktopState/DesktopAXEventLog.h"
#include "QuilletKit/DesktopState/DesktopDisplaySummary.h"
#include "QuilletKit/DesktopState/DesktopStateResetting.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Concurrency {
class WallClock;
}

namespace QuilletKit {

class DesktopStateFileManager;

// The one owner of what the user has told the system about each desktop: its custom name and palette colour, with
// the bookkeeping that lets a name follow its desktop while Mission Control's identity texts change. It reconciles
// every strip observation with its records, edits and resets them on request, and rewrites the whole state file
// atomically after every change that matters. It draws nothing and knows no screen.
//
// Loading never writes. A file the store could not use, or one of a newer version, is moved aside
// ("<file>.bak-<UTC time>") right before the first write would replace it, so that the user's names are never
// lost to a rewrite.
//
// Lives on the main thread.
class AppDesktopStateStore final
    : public QObject
    , public AppDesktopManaging
    , public DesktopStateResetting
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QuilletKit::ObservedDesktopStripState> lastRejectedStrip READ lastRejectedStrip NOTIFY
                   lastRejectedStripChanged)
    Q_PROPERTY(QHash<QString, QString> displayNames READ displayNames NOTIFY displayNamesChanged)
    Q_PROPERTY(QList<QuilletKit::AppDesktopStateHistoryEntry> history READ history NOTIFY historyChanged)
    Q_PROPERTY(int nextHistoryID READ nextHistoryID NOTIFY nextHistoryIDChanged)
    Q_PROPERTY(QList<QuilletKit::AXOverlayRecordSnapshot> axOverlayRecords READ axOverlayRecords NOTIFY
                   axOverlayRecordsChanged)
    Q_PROPERTY(QuilletKit::DesktopPalette palette READ palette NOTIFY paletteChanged)
    Q_PROPERTY(QList<QuilletKit::AXVisibleOverlayState> visibleStripState READ visibleStripState NOTIFY
                   visibleStripStateChanged)
    Q_PROPERTY(QuilletKit::AXOverlaySyncStatus syncStatus READ syncStatus NOTIFY syncStatusChanged)

public:
    // Removes the temporaries an interrupted save left beside the file and loads the file before returning; a
    // null clock reads the system's wall clock. The caller makes sure no other process uses the file.
    AppDesktopStateStore(const QString &filePath, std::shared_ptr<DesktopStateFileManager> fileManager,
                         std::shared_ptr<const Concurrency::WallClock> clock = nullptr, QObject *parent = nullptr);
    ~AppDesktopStateStore() override;

    const QString &filePath() const { return m_filePath; }
    const DesktopAXEventLog &axEventLog() const { return m_axEventLog; }

    const std::optional<ObservedDesktopStripState> &lastRejectedStrip() const { return m_lastRejectedStrip; }
    const QHash<QString, QString> &displayNames() const { return m_displayNames; }
    const QList<AppDesktopStateHistoryEntry> &history() const { return m_history; }
    int nextHistoryID() const { return m_nextHistoryID; }
    const QList<AXOverlayRecordSnapshot> &axOverlayRecords() const { return m_axOverlayRecords; }
    const QList<AXVisibleOverlayState> &visibleStripState() const { return m_visibleStripState; }
    const AXOverlaySyncStatus &syncStatus() const { return m_syncStatus; }

    // One line per display that has records with both a strip order and a display position, by display identifier.
    QList<DesktopDisplaySummary> displaySummaries() const;

    // Reloads the records from the state file; writes nothing.
    void load();

    // DesktopPaletteReading
    DesktopPalette palette() const override { return m_palette; }

    // AppDesktopManaging
    void observeObservedStrip(const ObservedDesktopStripState &strip) override;
    std::optional<AXOverlayRecordSnapshot> overlayState(const QString &axHash) const override;
    void saveName(const QString &name, const QString &axHash) override;
    void savePaletteSlot(const QString &slotID, const QString &axHash) override;
    AXOverlayStateSnapshot stateSnapshot() const override;
    void clearHistory() override;

    // DesktopStateResetting
    void resetState() override;
    void resetDesktopOverlayState() override;

Q_SIGNALS:
    void lastRejectedStripChanged();
    void displayNamesChanged();
    void historyChanged();
    void nextHistoryIDChanged();
    void axOverlayRecordsChanged();
    void paletteChanged();
    void visibleStripStateChanged();
    void syncStatusChanged();

private:
    struct ChangeEvent
    {
        AppDesktopStateHistoryEntry::Kind kind;
        QString details;
    };

    bool hasUsableFilePath() const;
    void applyLoadedState();
    bool persistDurableState(const std::optional<ChangeEvent> &event);
    bool backUpUnusableFile();
    qsizetype indexOfRecord(const QString &axHash) const;
    double now() const;

    void setLastRejectedStrip(const std::optional<ObservedDesktopStripState> &strip);
    void setDisplayNames(const QHash<QString, QString> &names);
    void setAXOverlayRecords(const QList<AXOverlayRecordSnapshot> &records);
    void setPalette(const DesktopPalette &palette);
    void setVisibleStripState(const QList<AXVisibleOverlayState> &state);
    void setSyncStatus(const AXOverlaySyncStatus &status);

    const Degradation::Boundary m_boundary;
    const QString m_filePath;
    const DesktopAXEventLog m_axEventLog;
    std::optional<ObservedDesktopStripState> m_lastRejectedStrip;
    QHash<QString, QString> m_displayNames;
    const std::shared_ptr<DesktopStateFileManager> m_fileManager;
    const std::shared_ptr<const Concurrency::WallClock> m_clock;
    QList<AppDesktopStateHistoryEntry> m_history;
    int m_nextHistoryID = 1;
    QList<AXOverlayRecordSnapshot> m_axOverlayRecords;
    DesktopPalette m_palette;
    QList<AXVisibleOverlayState> m_visibleStripState;
    AXOverlaySyncStatus m_syncStatus;
    // Set by loading when the file on disk must be kept before anything replaces it.
    bool m_backupBeforeReplacing = false;
};

} // namespace QuilletKit
