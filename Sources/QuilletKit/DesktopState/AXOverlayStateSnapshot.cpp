/*
 * Hash functions for the store's snapshot types, each over the same fields that its defaulted
 * equality compares. Lists go through qHashRange, so the same records in another order hash
 * differently.
 */
#include "QuilletKit/DesktopState/AXOverlayStateSnapshot.h"

namespace QuilletKit {

size_t qHash(const AXVisibleOverlayState &state, size_t seed)
{
    return qHashMulti(seed, state.axHashText, state.visibleOrder);
}

size_t qHash(const AXOverlaySyncStatus &status, size_t seed)
{
    // A pending status always carries a count of 0, so all pending values hash alike, as they
    // compare equal.
    return qHashMulti(seed, status.isSynchronized(), status.visibleOverlayCount());
}

size_t qHash(const AXOverlayStateSnapshot &snapshot, size_t seed)
{
    return qHashMulti(seed, qHashRange(snapshot.overlayRecords.cbegin(), snapshot.overlayRecords.cend()),
                      snapshot.palette,
                      qHashRange(snapshot.visibleStripState.cbegin(), snapshot.visibleStripState.cend()),
                      snapshot.syncStatus, qHashRange(snapshot.history.cbegin(), snapshot.history.cend()));
}

} // namespace QuilletKit
