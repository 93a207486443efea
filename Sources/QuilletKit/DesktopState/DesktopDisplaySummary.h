#pragma once

#include <QString>

namespace QuilletKit {

// One line of the per-display summary that the menu bar shows; `id` is the display identifier.
struct DesktopDisplaySummary
{
    QString id;
    QString name;
    int desktopCount = 0;

    friend bool operator==(const DesktopDisplaySummary &, const DesktopDisplaySummary &) = default;
};

} // namespace QuilletKit
