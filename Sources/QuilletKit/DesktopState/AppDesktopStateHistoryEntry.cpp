/*
 * Converts history kinds to and from their stored text through one shared table, so both
 * directions agree, and hashes an entry by its id, kind name and details.
 */
#include "QuilletKit/DesktopState/AppDesktopStateHistoryEntry.h"

#include <QHash>

#include <array>

namespace QuilletKit {

namespace {

using Kind = AppDesktopStateHistoryEntry::Kind;

// One row per enumerator. A kind without a row reaches Q_UNREACHABLE in toRaw, and its text can
// never be parsed back.
constexpr std::array<std::pair<Kind, QLatin1String>, 6> kindNames{{
    {Kind::baseline, QLatin1String("baseline")},
    {Kind::batchRemapped, QLatin1String("batchRemapped")},
    {Kind::liveStripUpdated, QLatin1String("liveStripUpdated")},
    {Kind::nameSaved, QLatin1String("nameSaved")},
    {Kind::overlayColorSaved, QLatin1String("overlayColorSaved")},
    {Kind::reset, QLatin1String("reset")},
}};

} // namespace

QString toRaw(AppDesktopStateHistoryEntry::Kind kind)
{
    for (const auto &[candidate, name] : kindNames) {
        if (candidate == kind) {
            return name;
        }
    }
    Q_UNREACHABLE();
    return {};
}

template<>
std::optional<AppDesktopStateHistoryEntry::Kind> fromRaw(const QString &raw)
{
    for (const auto &[kind, name] : kindNames) {
        if (raw == name) {
            return kind;
        }
    }
    // The match is exact and case-sensitive; any other text, including an empty one, yields no
    // kind.
    return std::nullopt;
}

size_t qHash(const AppDesktopStateHistoryEntry &entry, size_t seed)
{
    // Hashing the kind's name gives the same spread as hashing the enumerator, since each kind has
    // its own name.
    return qHashMulti(seed, entry.id, toRaw(entry.kind), entry.details);
}

} // namespace QuilletKit
