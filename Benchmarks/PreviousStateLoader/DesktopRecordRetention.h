// The state file's loading path as it was before it was made faster, kept for the benchmark to compare against.
// Only the namespaces differ from the code of that time.
#pragma once

#include "QuilletKit/DesktopState/AXOverlayRecordSnapshot.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QList>

namespace QuilletKit::PreviousLoader {

// The part of a stored record that matters for persisting: everything but the last-seen time.
struct LogicalAXOverlayRecord
{
    QString axHashText;
    std::optional<QString> customName;
    QString paletteSlotID;
    std::optional<int> lastKnownVisibleOrder;
    std::optional<DesktopDisplayPosition> displayPosition;

    friend bool operator==(const LogicalAXOverlayRecord &, const LogicalAXOverlayRecord &) = default;
};

// The rules that keep the state store's record list bounded and well formed. All are pure functions of a list;
// the only effect is a log line through the boundary the caller hands in.
//
// A record is ordered when it has a visible order, placed when it has only a display position, and unplaced when
// it has neither. A retained list holds at most `maximumRecordCount` records, of which at most
// `maximumUnplacedRecordCount` are unplaced.
namespace DesktopRecordRetention {

inline constexpr qsizetype maximumRecordCount = 4096;
inline constexpr qsizetype maximumUnplacedRecordCount = 256;

// The records of a loaded file of the given version: files of version 12 and earlier keep their newest complete
// strip order, later ones must be consistent or load nothing; what is accepted then goes through retention.
// `rejected`, when given, tells a refused list from an accepted one that came out empty.
QList<AXOverlayRecordSnapshot> loadedAssignments(const QList<AXOverlayRecordSnapshot> &records, int version,
                                                 const Degradation::Boundary &boundary, bool *rejected = nullptr);

// Old files: the newest record per hash and per visible order, which must form the orders 0 to n-1.
QList<AXOverlayRecordSnapshot> loadedLatestOrder(const QList<AXOverlayRecordSnapshot> &records,
                                                 const Degradation::Boundary &boundary);

// Current files: display positions valid and unique, hashes unique, visible orders exactly 0 to n-1. The result is
// the ordered records by visible order, then the others in input order; nothing when the list is rejected.
QList<AXOverlayRecordSnapshot> validatedCurrentAssignments(const QList<AXOverlayRecordSnapshot> &records,
                                                           const Degradation::Boundary &boundary);

// Ordered records as given, then whole display groups of placed records newest first while they fit, then the
// newest unplaced records up to their own cap. Idempotent; the callers hand in at most 4096 ordered records.
QList<AXOverlayRecordSnapshot> retainedAssignments(QList<AXOverlayRecordSnapshot> records);

// Sorted by hash text, so that two lists differing only in record order or last-seen times compare equal.
QList<LogicalAXOverlayRecord> logicalRecords(const QList<AXOverlayRecordSnapshot> &records);
// Whether the logical forms of two lists are equal.
bool logicallyEqual(const QList<AXOverlayRecordSnapshot> &a, const QList<AXOverlayRecordSnapshot> &b);

// The text order of stored identities: by Unicode code point (for ASCII, plain byte order).
bool textLess(const QString &a, const QString &b);

} // namespace DesktopRecordRetention
} // namespace QuilletKit::PreviousLoader
