#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/Overlay/OverlayEditCommitReason.h"
#include "QuilletKit/Palette/DesktopOverlayColorSelection.h"

#include <QString>

#include <functional>
#include <optional>

namespace QuilletKit {

// Stores what an overlay edit produced: names and colours (the application runtime). The overlay coordinator
// holds it weakly, so an implementer must be a QObject. Each call ends with one call of its completion, on
// the main thread.
class OverlayEditCommitHandling
{
public:
    virtual ~OverlayEditCommitHandling() = default;

    // Stores the draft as the desktop's name (an empty or blank draft clears the custom name).
    virtual void commitEdit(const DesktopIdentity &identity, const QString &draftName, OverlayEditCommitReason reason,
                            std::function<void()> done) = 0;
    // Stores the palette slot for the desktop and answers the selection now in force, or nothing when the
    // palette has no slot with that identifier.
    virtual void selectOverlayColor(const QString &slotID, const DesktopIdentity &identity,
                                    std::function<void(std::optional<DesktopOverlayColorSelection>)> done) = 0;
};

} // namespace QuilletKit
