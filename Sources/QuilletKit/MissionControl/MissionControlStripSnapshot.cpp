#include "QuilletKit/MissionControl/MissionControlStripSnapshot.h"

namespace QuilletKit {

MissionControlStripSnapshot::MissionControlStripSnapshot(
    QList<MissionControlStripSlot> slots, int candidateCount, bool rowFound,
    std::optional<MissionControlStripTopologyMutationHint> topologyMutationHint,
    std::optional<QList<int>> currentToPreviousIndexMap, std::optional<QList<std::optional<QString>>> desktopHashes,
    QMap<QString, QString> displayIdentifiersByHash, QMap<QString, QString> displayNames)
    : displayIdentifiersByHash(std::move(displayIdentifiersByHash))
    , displayNames(std::move(displayNames))
    , slots(std::move(slots))
    , candidateCount(candidateCount)
    , rowFound(rowFound)
    , topologyMutationHint(topologyMutationHint)
    , currentToPreviousIndexMap(std::move(currentToPreviousIndexMap))
{
    if (desktopHashes) {
        this->desktopHashes = std::move(*desktopHashes);
        return;
    }
    this->desktopHashes.reserve(this->slots.size());
    for (const MissionControlStripSlot &slot : std::as_const(this->slots)) {
        this->desktopHashes.append(slot.axHashText);
    }
}

QList<QRectF> MissionControlStripSnapshot::frames() const
{
    QList<QRectF> result;
    result.reserve(slots.size());
    for (const MissionControlStripSlot &slot : slots) {
        result.append(slot.frame);
    }
    return result;
}

} // namespace QuilletKit
