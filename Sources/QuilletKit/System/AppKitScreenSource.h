#pragma once

#include "QuilletKit/Platform/ScreenFrameSource.h"

namespace PlatformHost {
class SimulatedDesktop;
}

namespace QuilletKit {

// The system's screen list: each screen identified by its display's persistent UUID text, the same text the
// Spaces inventory calls "Display Identifier". A screen without display number or persistent identity is logged
// under "AppKitScreenFrameReader" and left out; the others keep their order.
class AppKitScreenSource final : public ScreenFrameSource
{
public:
    // The desktop must outlive the source.
    explicit AppKitScreenSource(PlatformHost::SimulatedDesktop &desktop);

    QList<IdentifiedScreen> identifiedScreens(bool fullFrame) const override;

private:
    PlatformHost::SimulatedDesktop &m_desktop;
};

} // namespace QuilletKit
