#include "PlatformHost/Workspace.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace PlatformHost {

Workspace::Workspace(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

QString Workspace::didLaunchApplicationNotification()
{
    return QStringLiteral("NSWorkspaceDidLaunchApplicationNotification");
}

QString Workspace::activeSpaceDidChangeNotification()
{
    return QStringLiteral("NSWorkspaceActiveSpaceDidChangeNotification");
}

QString Workspace::applicationKey()
{
    return QStringLiteral("NSWorkspaceApplicationKey");
}

Notification Workspace::launchNotification(const RunningApplication &application)
{
    return Notification{didLaunchApplicationNotification(), ValueMap{{applicationKey(), Value(application)}}};
}

QList<RunningApplication> Workspace::runningApplications() const
{
    return m_desktop.scenario().applications;
}

bool Workspace::openURL(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty()) {
        return false;
    }
    m_desktop.recordOpenedUrl(url);
    return true;
}

} // namespace PlatformHost
