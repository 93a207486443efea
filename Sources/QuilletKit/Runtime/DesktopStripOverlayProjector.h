#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/DesktopState/AXOverlayStateSnapshot.h"
#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/MissionControl/MissionControlStripSnapshot.h"

#include <QList>

namespace QuilletKit {

// Turns one reading of Mission Control's strip, the identities of its slots and the state store's records into
// the desktops the overlay draws: which text each label shows, its colour, where its thumbnail is, and whether it
// could be tied to a stored record. Reads only its arguments and stores nothing, so it runs on any thread; it
// never touches the store or the overlay.
class DesktopStripOverlayProjector
{
public:
    // One desktop per slot, in slot order. `visibleDesktopIdentities` is read by position (entry i is slot i's
    // identity); a slot past its end is unresolved with the reason "missing AX hash". Names and colours follow the
    // slot's identity key text: a record's custom name and palette slot, else the slot's cleaned title or
    // "Desktop <i + 1>" in the palette's first colour. A slot without key text is marked as needing an exact identity.
    QList<OverlayDesktop> project(const MissionControlStripSnapshot &stripSnapshot,
                                  const QList<DesktopIdentity> &visibleDesktopIdentities,
                                  const AXOverlayStateSnapshot &overlayStateSnapshot) const;
};

} // namespace QuilletKit
