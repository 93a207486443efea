/*
 * Declares one change-history entry, its kinds, the conversion between kinds and their stored
 * names, and its hash. Equality compares id, kind and details, and fromRaw specialises the
 * template from RawValue.h.
 */
#pragma once

#include "QuilletKit/Platform/RawValue.h"

#include <QString>

namespace QuilletKit {

// One entry of the store's change history.
struct AppDesktopStateHistoryEntry
{
    // Stored and hashed as the names toRaw gives, not as numbers, so reordering enumerators
    // changes nothing outside; a new kind needs a row in the name table.
    enum class Kind {
        baseline,
        batchRemapped,
        liveStripUpdated,
        nameSaved,
        overlayColorSaved,
        reset,
    };

    int id = 0;
    Kind kind = Kind::baseline;
    QString details;

    friend bool operator==(const AppDesktopStateHistoryEntry &, const AppDesktopStateHistoryEntry &) = default;
};

// "baseline", "batchRemapped", "liveStripUpdated", "nameSaved", "overlayColorSaved", "reset".
QString toRaw(AppDesktopStateHistoryEntry::Kind kind);
template<>
std::optional<AppDesktopStateHistoryEntry::Kind> fromRaw(const QString &raw);

size_t qHash(const AppDesktopStateHistoryEntry &entry, size_t seed = 0);

} // namespace QuilletKit
