/*
 * Hashes a stored desktop record over all six fields that its defaulted equality compares, folding
 * each optional through qHashOptional, so records that compare equal also hash equal.
 */
#include "QuilletKit/DesktopState/AXOverlayRecordSnapshot.h"

#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

size_t qHash(const AXOverlayRecordSnapshot &record, size_t seed)
{
    return qHashMulti(seed, record.axHashText, qHashOptional(record.customName), record.paletteSlotID,
                      record.lastSeenAt, qHashOptional(record.lastKnownVisibleOrder),
                      qHashOptional(record.displayPosition));
}

} // namespace QuilletKit
