/*
 * Turns a list of per-slot identity hashes into an observed strip, and hashes slots and strips for
 * Qt containers. Each slot's visible order is its input index, and its position is counted per
 * display.
 */
#include "QuilletKit/DesktopState/ObservedDesktopStripState.h"

#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

ObservedDesktopStripState ObservedDesktopStripState::observingAXHashes(
    const QList<std::optional<QString>> &hashes, const QStringList &diagnostics,
    const QHash<QString, QString> &displayIdentifiersByHash, const QHash<QString, QString> &displayNames)
{
    ObservedDesktopStripState state{{}, diagnostics, displayNames};
    state.slots.reserve(hashes.size());
    QHash<QString, int> countsByDisplay;
    for (qsizetype i = 0; i < hashes.size(); ++i) {
        const std::optional<QString> &hash = hashes.at(i);
        std::optional<DesktopDisplayPosition> position;
        if (hash) {
            const auto display = displayIdentifiersByHash.constFind(*hash);
            if (display != displayIdentifiersByHash.cend()) {
                // Each display's counter starts at 0 on first use: hashes A, B, C on displays X,
                // Y, X get X 0, Y 0, X 1.
                int &count = countsByDisplay[*display];
                position = DesktopDisplayPosition{*display, count};
                ++count;
            }
        }
        // Slots without a hash or a display are still appended, so visible order always equals the
        // input index.
        state.slots.append({int(i), hash, position});
    }
    return state;
}

size_t qHash(const ObservedDesktopStripSlot &slot, size_t seed)
{
    return qHashMulti(seed, slot.visibleOrder, qHashOptional(slot.axHashText), qHashOptional(slot.displayPosition));
}

size_t qHash(const ObservedDesktopStripState &state, size_t seed)
{
    return qHashMulti(seed, qHashRange(state.slots.cbegin(), state.slots.cend()), state.diagnostics,
                      qHashMap(state.displayNames));
}

} // namespace QuilletKit
