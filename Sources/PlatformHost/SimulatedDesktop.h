#pragma once

#include "PlatformHost/FaultScript.h"
#include "PlatformHost/Scenario.h"
#include "PlatformHost/Screens.h"
#include "PlatformHost/WindowServer.h"
#include "PlatformHost/Workspace.h"

#include <QMutex>
#include <QObject>
#include <QUrl>

#include <optional>

namespace PlatformHost {

struct OperatingSystemVersion
{
    int majorVersion = 26;
    int minorVersion = 0;
    int patchVersion = 0;

    friend bool operator==(const OperatingSystemVersion &, const OperatingSystemVersion &) = default;
};

// The simulated desktop: the one model behind every platform service the stand-in offers (screens, the window
// server's Spaces, the workspace, accessibility) and the operations that change it (switching, adding and
// removing Spaces, opening and closing Mission Control, launching applications, the operating-system version).
//
// It lives on the main thread: every change happens there and is announced by a signal. The services read the
// model under a lock and may be called from any thread, as the real ones are. It does not draw anything and takes
// no input; those belong to the parts of the host that drive it.
class SimulatedDesktop : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool missionControlOpen READ isMissionControlOpen NOTIFY missionControlOpenChanged)
    Q_PROPERTY(int operatingSystemMajorVersion READ operatingSystemMajorVersion WRITE setOperatingSystemMajorVersion
                   NOTIFY operatingSystemVersionChanged)

public:
    // `stateFolder` holds the host's own files (the Spaces preferences under "Library/Preferences/"); empty:
    // none are written.
    explicit SimulatedDesktop(const Scenario &scenario, const QString &stateFolder = QString(),
                              QObject *parent = nullptr);
    ~SimulatedDesktop() override;

    // "$XDG_STATE_HOME/verrow-desktop-host", for a host that runs for a person rather than a test.
    static QString defaultStateFolder();

    Screens &screens() { return m_screens; }
    WindowServer &windowServer() { return m_windowServer; }
    Workspace &workspace() { return m_workspace; }
    FaultScript &faults() { return m_faults; }

    // The live model, copied.
    Scenario scenario() const;
    // Replaces the whole model (Mission Control closes first); counts as a change of Spaces and screens.
    void loadScenario(const Scenario &scenario);

    OperatingSystemVersion operatingSystemVersion() const;
    int operatingSystemMajorVersion() const;
    void setOperatingSystemMajorVersion(int majorVersion);

    bool isMissionControlOpen() const;
    void openMissionControl();
    void closeMissionControl();

    // Each of these touches the Spaces preferences file; a change of a current Space also posts the active-Space
    // notification. Out-of-range indices are logged and change nothing.
    void switchToSpace(int displayIndex, int spaceIndex);
    // Appends a desktop to the display; answers its index.
    std::optional<int> addDesktop(int displayIndex);
    // Refuses to remove a display's last desktop. The current Space moves left when it is the one removed.
    bool removeSpace(int displayIndex, int spaceIndex);
    void setActiveDisplay(int displayIndex);

    // Adds the application to the running ones and posts its launch notification.
    void launchApplication(const RunningApplication &application);
    void terminateApplication(qint32 pid);

    // The host's stand-in for the home's "Library/Preferences/com.apple.spaces.plist"; empty without a state folder.
    QString spacesPreferencesFilePath() const;
    QList<QUrl> openedUrls() const;

    // The top edge (maximum y) of the first display's full frame: what accessibility coordinates flip against.
    qreal primaryTop() const;

Q_SIGNALS:
    void missionControlOpenChanged();
    void operatingSystemVersionChanged();
    void spacesChanged();
    void screensChanged();
    void runningApplicationsChanged();
    // May be emitted on any thread (the workspace can be asked to open a URL from anywhere).
    void urlOpened(const QUrl &url);

private:
    friend class Workspace;

    void assertMainThread() const;
    bool isValidDisplay(int displayIndex) const;
    void spacesDidChange();
    void touchSpacesPreferences();
    void postActiveSpaceChange();
    void recordOpenedUrl(const QUrl &url);

    mutable QMutex m_mutex;
    Scenario m_scenario;
    bool m_missionControlOpen = false;
    std::optional<qint32> m_launcherPid;
    QList<QUrl> m_openedUrls;
    qint32 m_lastPid = 2000;
    QString m_stateFolder;

    Screens m_screens{*this};
    WindowServer m_windowServer{*this};
    Workspace m_workspace{*this};
    FaultScript m_faults{*this};
};

} // namespace PlatformHost
