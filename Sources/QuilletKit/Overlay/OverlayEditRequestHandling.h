#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/Overlay/OverlayEditCommitReason.h"

#include <functional>

namespace QuilletKit {

// Decides how a commit that the overlay's own text field asks for is carried out (the edit session
// controller). The overlay coordinator holds it weakly, so an implementer must be a QObject.
class OverlayEditRequestHandling
{
public:
    virtual ~OverlayEditRequestHandling() = default;

    // Finishes the edit of that desktop as the reason calls for, then calls `done` once, on the main thread.
    virtual void requestEditCommit(const DesktopIdentity &identity, OverlayEditCommitReason reason,
                                   std::function<void()> done) = 0;
};

} // namespace QuilletKit
