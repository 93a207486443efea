/*
 * Builds strip snapshots, filling the identity key list from the slots when the caller supplies
 * none, and lists the slots' frames. The constructor depends on the order in which the members are
 * declared, as noted there.
 */
#include "QuilletKit/MissionControl/MissionControlStripSnapshot.h"

namespace QuilletKit {

namespace {

// Copies each slot's key in slot order, keeping none entries so that positions line up with the
// slots.
QList<std::optional<QString>> keysOf(const QList<MissionControlStripSlot> &slots)
{
    QList<std::optional<QString>> keys(slots.size());
    for (qsizetype i = 0; i < slots.size(); ++i) {
        keys[i] = slots.at(i).axHashText;
    }
    return keys;
}

} // namespace

// desktopHashes is declared before slots, so it is initialized first and reads the `slots`
// parameter before that list is moved into the member. Reordering the members would hand keysOf a
// moved-from list.
MissionControlStripSnapshot::MissionControlStripSnapshot(
    QList<MissionControlStripSlot> slots, int candidateCount, bool rowFound,
    std::optional<MissionControlStripTopologyMutationHint> topologyMutationHint,
    std::optional<QList<int>> currentToPreviousIndexMap, std::optional<QList<std::optional<QString>>> desktopHashes,
    QMap<QString, QString> displayIdentifiersByHash, QMap<QString, QString> displayNames)
    : desktopHashes(desktopHashes ? *desktopHashes : keysOf(slots))
    , displayIdentifiersByHash(std::move(displayIdentifiersByHash))
    , displayNames(std::move(displayNames))
    , slots(std::move(slots))
    , candidateCount(candidateCount)
    , rowFound(rowFound)
    , topologyMutationHint(topologyMutationHint)
    , currentToPreviousIndexMap(std::move(currentToPreviousIndexMap))
{}

// Copies the frames in slot order; with no slots the list is empty.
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
