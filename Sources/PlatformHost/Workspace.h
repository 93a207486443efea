#pragma once

#include "PlatformHost/NotificationCenter.h"
#include "PlatformHost/RunningApplication.h"

#include <QList>
#include <QUrl>

namespace PlatformHost {

class SimulatedDesktop;

// The shared workspace: running applications, its notification center and opening URLs. The host posts a launch
// notification when an application starts (Mission Control's launcher each time Mission Control opens) and an
// active-Space notification when a display's current Space changes; anyone may post, from any thread, which is
// how tests deliver the malformed launch notifications. Opening a URL is recorded, not performed.
class Workspace
{
public:
    explicit Workspace(SimulatedDesktop &desktop);

    static QString didLaunchApplicationNotification();
    static QString activeSpaceDidChangeNotification();
    // The user-information key of a launch notification; its value is a running application.
    static QString applicationKey();
    static Notification launchNotification(const RunningApplication &application);

    QList<RunningApplication> runningApplications() const;
    NotificationCenter &notificationCenter() { return m_notificationCenter; }

    // Records the URL (see SimulatedDesktop::openedUrls) and answers whether it was one.
    bool openURL(const QUrl &url);

private:
    SimulatedDesktop &m_desktop;
    NotificationCenter m_notificationCenter;
};

} // namespace PlatformHost
