#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"
#include "QuilletKit/MissionControl/MissionControlStripTopologyMutationHint.h"

#include <QList>
#include <QMutex>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace QuilletKit {

// One desktop button of the current strip reading, as the frame service hands it to the tracker.
struct MissionControlStripIdentityCandidate
{
    // The only thing matched on; a null handle never matches.
    AccessibilityElementHandle element{};
    std::optional<QString> title{};
    std::optional<QString> axIdentifier{};
    std::optional<QString> elementHashText{};
    QRectF frame{};
};

// What one recording concluded against the previous reading.
struct MissionControlStripIdentityTrackingResult
{
    // Exactly one button added (index in the current strip) or removed (index in the previous strip).
    std::optional<MissionControlStripTopologyMutationHint> topologyMutationHint;
    // Present only when both readings hold the same buttons: for each current position, the previous position.
    std::optional<QList<int>> currentToPreviousIndexMap;
    // The summary line, then the current and the previous lines; never the read diagnostics.
    QStringList lines;
};

// Remembers the previous strip reading and compares each new one with it by the identity of the desktop buttons'
// accessibility elements: which buttons were added, removed or moved, and diagnostic lines that tell it slot by slot.
// Only ever compares elements, never asks them anything.
//
// Every operation locks, so readings that overlap in time on the frame service's background threads update the
// tracker one at a time, in the order in which they reach it, and a diagnostics request never sees half a recording.
class MissionControlStripIdentityDiagnosticsTracker
{
public:
    // One button remembered from the previous reading.
    struct TrackedSlot
    {
        qint64 token = 0;
        AccessibilityElementHandle element;
        std::optional<QString> title;
        std::optional<QString> axIdentifier;
        QRectF frame;
    };

    MissionControlStripIdentityDiagnosticsTracker() = default;
    MissionControlStripIdentityDiagnosticsTracker(const MissionControlStripIdentityDiagnosticsTracker &) = delete;
    MissionControlStripIdentityDiagnosticsTracker &
    operator=(const MissionControlStripIdentityDiagnosticsTracker &) = delete;

    // Compares `currentSlots` (in on-screen order) with the previous reading and makes them the previous reading;
    // the latest lines become `readDiagnostics` followed by the recording's lines.
    MissionControlStripIdentityTrackingResult record(const QList<MissionControlStripIdentityCandidate> &currentSlots,
                                                     const QStringList &readDiagnostics);
    // Forgets the previous reading (the next recording finds every button new); tokens keep counting up.
    void reset(const QStringList &latest);
    QStringList latest() const;

private:
    mutable QMutex m_mutex;
    QList<TrackedSlot> m_previousSlots;
    qint64 m_nextToken = 1;
    QStringList m_latest{QStringLiteral("raw-reader=unavailable")};
};

} // namespace QuilletKit
