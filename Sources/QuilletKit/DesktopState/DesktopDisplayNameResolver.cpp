/*
 * Picks the text that a desktop label shows, in the order custom name, cleaned strip title,
 * fallback label, and reports which source won. Cleaning a title trims it and keeps only what
 * follows its first em dash.
 */
#include "QuilletKit/DesktopState/DesktopDisplayNameResolver.h"

#include <QHashFunctions>

namespace QuilletKit {

namespace DesktopDisplayNameResolver {

std::optional<QString> normalizedLiveStripTitle(const std::optional<QString> &title)
{
    if (!title) {
        return std::nullopt;
    }
    // The same white space as DesktopName::create trims.
    QString cleaned = title->trimmed();
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype dash = cleaned.indexOf(QChar(0x2014));
    // Only the first dash splits, so "A — B — C" keeps "B — C". A title that ends in the dash
    // leaves nothing, and gives none below.
    if (dash >= 0) {
        cleaned = cleaned.mid(dash + 1).trimmed();
    }
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    return cleaned;
}

Resolution resolve(const std::optional<DesktopName> &customName, const std::optional<QString> &liveStripTitle,
                   const QString &fallbackLabel)
{
    // A custom name wins over any title and is shown as stored, without the em-dash cleaning.
    if (customName) {
        return {customName->rawValue(), Source::custom};
    }
    if (std::optional<QString> title = normalizedLiveStripTitle(liveStripTitle)) {
        return {*title, Source::liveStripTitle};
    }
    return {fallbackLabel, Source::fallbackLabel};
}

} // namespace DesktopDisplayNameResolver

size_t qHash(const DesktopDisplayNameResolver::Resolution &resolution, size_t seed)
{
    // The source is hashed as its underlying int.
    return qHashMulti(seed, resolution.displayName, static_cast<int>(resolution.source));
}

} // namespace QuilletKit
