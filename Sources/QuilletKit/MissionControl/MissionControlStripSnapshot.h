#pragma once

#include "QuilletKit/MissionControl/MissionControlStripSlot.h"
#include "QuilletKit/MissionControl/MissionControlStripTopologyMutationHint.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

#include <optional>

namespace QuilletKit {

// One reading of Mission Control's desktop strip: the thumbnails in visible order with the identity keys of the
// whole strip, the display of each key and the displays' names, plus what the identity tracker concluded against
// the previous reading.
struct MissionControlStripSnapshot
{
    MissionControlStripSnapshot() = default;
    // Without `desktopHashes` the slots' keys are stored, in slot order; a given list is stored unchanged, also when
    // its length differs from the slot count.
    MissionControlStripSnapshot(QList<MissionControlStripSlot> slots, int candidateCount, bool rowFound,
                                std::optional<MissionControlStripTopologyMutationHint> topologyMutationHint = {},
                                std::optional<QList<int>> currentToPreviousIndexMap = {},
                                std::optional<QList<std::optional<QString>>> desktopHashes = {},
                                QMap<QString, QString> displayIdentifiersByHash = {},
                                QMap<QString, QString> displayNames = {});

    // The slots' frames in slot order.
    QList<QRectF> frames() const;

    // Identity keys in visible order; an entry is none when the reading had no key for that desktop.
    QList<std::optional<QString>> desktopHashes;
    // Identity key to display identifier; "unassigned:" keys have no entry.
    QMap<QString, QString> displayIdentifiersByHash;
    // Display identifier to the display's name.
    QMap<QString, QString> displayNames;
    QList<MissionControlStripSlot> slots;
    // Distinct thumbnail candidates after de-duplication.
    int candidateCount = 0;
    // At least one thumbnail was selected.
    bool rowFound = false;
    std::optional<MissionControlStripTopologyMutationHint> topologyMutationHint;
    // For each current slot, the index of the same desktop in the previous reading.
    std::optional<QList<int>> currentToPreviousIndexMap;

    bool operator==(const MissionControlStripSnapshot &) const = default;
};

} // namespace QuilletKit
