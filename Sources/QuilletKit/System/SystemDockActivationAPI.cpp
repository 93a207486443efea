#include "QuilletKit/System/SystemDockActivationAPI.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace QuilletKit {

SystemDockActivationAPI::SystemDockActivationAPI(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

std::optional<bool> SystemDockActivationAPI::activate()
{
    static const QString dockBundleIdentifier = QStringLiteral("com.apple.dock");
    for (const PlatformHost::RunningApplication &application : m_desktop.workspace().runningApplications()) {
        if (application.bundleIdentifier == dockBundleIdentifier) {
            return m_desktop.workspace().activateApplication(application.pid);
        }
    }
    return std::nullopt;
}

} // namespace QuilletKit
