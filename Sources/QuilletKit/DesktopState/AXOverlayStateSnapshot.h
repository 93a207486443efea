#pragma once

#include "QuilletKit/DesktopState/AXOverlayRecordSnapshot.h"
#include "QuilletKit/DesktopState/AppDesktopStateHistoryEntry.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <QList>
#include <QString>

namespace QuilletKit {

// One desktop of the strip that the store last accepted.
struct AXVisibleOverlayState
{
    QString axHashText;
    int visibleOrder = 0;

    friend bool operator==(const AXVisibleOverlayState &, const AXVisibleOverlayState &) = default;
};

size_t qHash(const AXVisibleOverlayState &state, size_t seed = 0);

// Whether the store's records match an accepted strip: synchronized with the accepted strip's desktop count, or
// pending until a strip is accepted after loading or a reset.
class AXOverlaySyncStatus
{
public:
    // Pending.
    AXOverlaySyncStatus() = default;

    static AXOverlaySyncStatus pending() { return AXOverlaySyncStatus(); }
    static AXOverlaySyncStatus synchronized(int visibleOverlayCount)
    {
        AXOverlaySyncStatus status;
        status.m_synchronized = true;
        status.m_visibleOverlayCount = visibleOverlayCount;
        return status;
    }

    bool isSynchronized() const { return m_synchronized; }
    // 0 while pending.
    int visibleOverlayCount() const { return m_visibleOverlayCount; }

    friend bool operator==(const AXOverlaySyncStatus &, const AXOverlaySyncStatus &) = default;

private:
    bool m_synchronized = false;
    int m_visibleOverlayCount = 0;
};

size_t qHash(const AXOverlaySyncStatus &status, size_t seed = 0);

// The store's state as handed to its readers.
struct AXOverlayStateSnapshot
{
    QList<AXOverlayRecordSnapshot> overlayRecords;
    DesktopPalette palette;
    QList<AXVisibleOverlayState> visibleStripState;
    AXOverlaySyncStatus syncStatus = AXOverlaySyncStatus::pending();
    QList<AppDesktopStateHistoryEntry> history;

    friend bool operator==(const AXOverlayStateSnapshot &, const AXOverlayStateSnapshot &) = default;
};

size_t qHash(const AXOverlayStateSnapshot &snapshot, size_t seed = 0);

} // namespace QuilletKit
