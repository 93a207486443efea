#pragma once

#include "QuilletKit/DesktopState/AXOverlayRecordSnapshot.h"
#include "QuilletKit/DesktopState/AXOverlayStateSnapshot.h"
#include "QuilletKit/DesktopState/DesktopPaletteReading.h"
#include "QuilletKit/DesktopState/ObservedDesktopStripState.h"

#include <QString>

#include <optional>

namespace QuilletKit {

// What the runtime and its refresh pipeline ask of the desktop state: match strip observations to the stored
// records, look records up, store names and colours, and hand out snapshots. Main thread only.
class AppDesktopManaging : public DesktopPaletteReading
{
public:
    virtual void observeObservedStrip(const ObservedDesktopStripState &strip) = 0;
    virtual std::optional<AXOverlayRecordSnapshot> overlayState(const QString &axHash) const = 0;
    virtual void saveName(const QString &name, const QString &axHash) = 0;
    virtual void savePaletteSlot(const QString &slotID, const QString &axHash) = 0;
    virtual AXOverlayStateSnapshot stateSnapshot() const = 0;
    virtual void clearHistory() = 0;
};

} // namespace QuilletKit
