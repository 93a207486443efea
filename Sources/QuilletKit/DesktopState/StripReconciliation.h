#pragma once

#include "QuilletKit/DesktopState/AXOverlayRecordSnapshot.h"
#include "QuilletKit/DesktopState/ObservedDesktopStripState.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <QList>

namespace QuilletKit {

// Matching one observation of Mission Control's strip to the stored records, so that a desktop keeps its name and
// colour while its identity text changes. Pure functions; the state store applies the result.
namespace StripReconciliation {

inline constexpr qsizetype maximumSlotCount = 4096;

// An observation is usable when it has 1 to 4096 slots, every slot has a hash text, none is empty and none is
// repeated. The display positions must also be usable as stored keys (a non-empty display identifier, an index of
// 0 or more, no position twice): the state file refuses anything else, and a shared position would hand one
// desktop's name to another.
bool isAcceptable(const ObservedDesktopStripState &strip);

struct Result
{
    // Retained and ordered: the slots' records in strip order, then the carried ones.
    QList<AXOverlayRecordSnapshot> records;
    // Whether some slot took its record by display position or by strip order rather than by hash.
    bool recovered = false;
};

// Expects an acceptable observation and records with unique hash texts. Each slot takes the record with its hash,
// else the unobserved record at its display position (when that display's stored positions are complete), else,
// when the stored records are exactly one older strip of the same length without display positions, the
// unobserved record at its place in that strip; otherwise it is a new desktop. Records no slot took are carried
// without strip order, and without display position when their display was observed.
Result reconciled(const QList<AXOverlayRecordSnapshot> &records, const ObservedDesktopStripState &strip,
                  const DesktopPalette &palette, double now);

} // namespace StripReconciliation
} // namespace QuilletKit
