#pragma once

#include <QString>

#include <optional>

namespace QuilletKit {

// One entry of the store's change history.
struct AppDesktopStateHistoryEntry
{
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
// Exact match, case-sensitive; nothing for any other text.
std::optional<AppDesktopStateHistoryEntry::Kind> historyEntryKindFromRaw(const QString &raw);

size_t qHash(const AppDesktopStateHistoryEntry &entry, size_t seed = 0);

} // namespace QuilletKit
