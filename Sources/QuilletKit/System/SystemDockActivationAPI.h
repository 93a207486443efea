#pragma once

#include "QuilletKit/Overlay/Editing/DockActivationAPI.h"

namespace PlatformHost {
class SimulatedDesktop;
} // namespace PlatformHost

namespace QuilletKit {

// The Dock of the running system: the first running application with the Dock's bundle identifier, activated
// ignoring other applications.
class SystemDockActivationAPI final : public DockActivationAPI
{
public:
    explicit SystemDockActivationAPI(PlatformHost::SimulatedDesktop &desktop);

    std::optional<bool> activate() override;

private:
    PlatformHost::SimulatedDesktop &m_desktop;
};

} // namespace QuilletKit
