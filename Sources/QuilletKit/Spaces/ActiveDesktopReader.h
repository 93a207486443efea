#pragma once

#include "QuilletKit/DesktopIdentity/DesktopDisplayPosition.h"
#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Spaces/ActiveDesktopPosition.h"
#include "QuilletKit/Spaces/DesktopSpaceAPI.h"

#include <QSet>

#include <memory>
#include <optional>

namespace QuilletKit {

// Answers from the window server's Spaces inventory which desktop is current on the active menu-bar display, where a
// display's first ordinary desktop is, and which Spaces are full-screen Spaces. Every call reads the inventory
// afresh; inconsistent or missing data is never guessed around: the call logs one sentence and yields nothing.
//
// Keeps no state between calls, so copies may be shared and called from any thread; calls may block for as long as
// the window server takes.
class ActiveDesktopReader
{
public:
    explicit ActiveDesktopReader(std::shared_ptr<DesktopSpaceAPI> api);

    // Over scripted inventories, answered in order, the last one repeating.
    static ActiveDesktopReader create_null(QList<DesktopSpaceInventory> displayReadings,
                                           QString activeDisplayIdentifier);

    std::optional<ActiveDesktopPosition> currentDesktop() const;
    // None without a report when the display has only full-screen Spaces.
    std::optional<DesktopDisplayPosition> firstDesktopPosition(const QString &displayIdentifier) const;
    // An inventory without displays gives the empty set.
    std::optional<QSet<quint64>> fullScreenSpaceIDs() const;

private:
    std::shared_ptr<DesktopSpaceAPI> m_api;
    Degradation::Boundary m_boundary{QStringLiteral("ActiveDesktopReader")};
};

} // namespace QuilletKit
