#pragma once

#include "QuilletKit/DesktopIdentity/DesktopName.h"

#include <QString>

#include <optional>

namespace QuilletKit {

// The precedence of the texts a desktop label can show: the user's name, else the cleaned title of its strip
// thumbnail, else a fallback label.
namespace DesktopDisplayNameResolver {

enum class Source {
    custom,
    liveStripTitle,
    fallbackLabel,
};

struct Resolution
{
    QString displayName;
    Source source = Source::fallbackLabel;

    friend bool operator==(const Resolution &, const Resolution &) = default;
};

// A strip title made readable: trimmed, and when it holds an em dash (U+2014) only the trimmed text after the
// first one, so that "Mail — Inbox" shows "Inbox". None when nothing is left.
std::optional<QString> normalizedLiveStripTitle(const std::optional<QString> &title);

Resolution resolve(const std::optional<DesktopName> &customName, const std::optional<QString> &liveStripTitle,
                   const QString &fallbackLabel);

} // namespace DesktopDisplayNameResolver

size_t qHash(const DesktopDisplayNameResolver::Resolution &resolution, size_t seed = 0);

} // namespace QuilletKit
