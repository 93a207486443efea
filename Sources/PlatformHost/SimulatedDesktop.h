#pragma once

#include "PlatformHost/Accessibility.h"
#include "PlatformHost/AccessibilityTree.h"
#include "PlatformHost/Application.h"
#include "PlatformHost/Dock.h"
#include "PlatformHost/EventServices.h"
#include "PlatformHost/FaultScript.h"
#include "PlatformHost/InputRouter.h"
#include "PlatformHost/MissionControlInput.h"
#include "PlatformHost/MissionControlLayout.h"
#include "PlatformHost/Scenario.h"
#include "PlatformHost/Screens.h"
#include "PlatformHost/StatusBar.h"
#include "PlatformHost/WindowServer.h"
#include "PlatformHost/WindowStack.h"
#include "PlatformHost/Workspace.h"

#include <QMutex>
#include <QObject>
#include <QUrl>

#include <memory>
#include <optional>

namespace Concurrency {
class QtScheduler;
class Scheduler;
} // namespace Concurrency

namespace PlatformHost {

struct OperatingSystemVersion
{
    int majorVersion = 26;
    int minorVersion = 0;
    int patchVersion = 0;

    friend bool operator==(const OperatingSystemVersion &, const OperatingSystemVersion &) = default;
};

// One Space thumbnail while Mission Control is open: where it is (platform and accessibility coordinates) and the
// element that stands for it.
struct MissionControlThumbnail
{
    int displayIndex = 0;
    int spaceIndex = 0;
    quint64 managedSpaceId = 0;
    Element element;
    QRectF frame;
    QRectF accessibilityFrame;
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
    Q_PROPERTY(bool processTrusted READ isProcessTrusted WRITE setProcessTrusted NOTIFY processTrustedChanged)

public:
    // `stateFolder` holds the host's own files (the Spaces preferences under "Library/Preferences/"); empty:
    // none are written. Timing (event delivery, delays, timestamps) runs on `scheduler`, which must outlive the
    // desktop; without one the desktop keeps a QtScheduler of its own.
    explicit SimulatedDesktop(const Scenario &scenario, const QString &stateFolder = QString(),
                              QObject *parent = nullptr);
    SimulatedDesktop(const Scenario &scenario, Concurrency::Scheduler &scheduler,
                     const QString &stateFolder = QString(), QObject *parent = nullptr);
    ~SimulatedDesktop() override;

    // "$XDG_STATE_HOME/verrow-desktop-host", for a host that runs for a person rather than a test.
    static QString defaultStateFolder();

    Accessibility &accessibility() { return m_accessibility; }
    Screens &screens() { return m_screens; }
    WindowServer &windowServer() { return m_windowServer; }
    Workspace &workspace() { return m_workspace; }
    FaultScript &faults() { return m_faults; }
    EventServices &events() { return m_events; }
    Application &application() { return m_application; }
    WindowStack &windowStack() { return m_windowStack; }
    Dock &dock() { return m_dock; }
    MissionControlInput &missionControlInput() { return m_missionControlInput; }
    StatusBar &statusBar() { return m_statusBar; }
    Concurrency::Scheduler &scheduler() { return *m_scheduler; }

    // The live model, copied.
    Scenario scenario() const;
    // Replaces the whole model (Mission Control closes first); counts as a change of Spaces and screens.
    void loadScenario(const Scenario &scenario);

    OperatingSystemVersion operatingSystemVersion() const;
    int operatingSystemMajorVersion() const;
    void setOperatingSystemMajorVersion(int majorVersion);

    // Untrusted, every accessibility call on an element answers "API disabled".
    bool isProcessTrusted() const;
    void setProcessTrusted(bool trusted);
    // Trust checks that asked for the prompt while the process was untrusted.
    int trustPromptCount() const;

    // While open, the serving application ("com.apple.dock" before version 27, "com.apple.WindowManager" from 27)
    // carries Mission Control's tree (see AccessibilityTree) and Mission Control's launcher runs.
    bool isMissionControlOpen() const;
    void openMissionControl();
    void closeMissionControl();
    QString missionControlBundleIdentifier() const;
    // Empty while closed or when no serving application runs.
    QList<MissionControlThumbnail> missionControlThumbnails() const;
    // Every desktop gets a new accessibility identity at the next opening, as when the Dock restarts; until then
    // (and with the scenario's `churnIdentities`, at every opening) names can only follow desktops by position.
    void churnIdentities();
    // Elements with that "AXIdentifier", in tree order.
    QList<Element> elementsWithIdentifier(const QString &identifier) const;
    // The row of one display slid aside while a window is held beside it (see MissionControlLayout); only while
    // Mission Control is open, and cleared when it closes.
    std::optional<InsertionPreview> insertionPreview() const;
    void setInsertionPreview(const std::optional<InsertionPreview> &preview);

    // Each of these touches the Spaces preferences file; a change of a current Space also posts the active-Space
    // notification. Out-of-range indices are logged and change nothing.
    void switchToSpace(int displayIndex, int spaceIndex);
    // Appends a desktop to the display; answers its index.
    std::optional<int> addDesktop(int displayIndex);
    // Refuses to remove a display's last desktop. The current Space moves left when it is the one removed.
    bool removeSpace(int displayIndex, int spaceIndex);
    // Moves a window to another desktop; refused for a full-screen Space or where the window already is.
    bool moveWindow(quint32 wid, int displayIndex, int spaceIndex);
    void setActiveDisplay(int displayIndex);

    // Adds the application to the running ones and posts its launch notification; a process id already in use
    // is refused.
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
    void processTrustedChanged();
    // Emitted on the thread that asked; a person's host shows its permission prompt on it.
    void trustPromptShown();
    // Mission Control's elements or frames changed while it is open (a Space added, a switch, a version change).
    void missionControlLayoutChanged();
    void spacesChanged();
    void screensChanged();
    void runningApplicationsChanged();
    // May be emitted on any thread (the workspace can be asked to open a URL from anywhere).
    void urlOpened(const QUrl &url);

private:
    friend class Accessibility;
    friend class EventServices;
    friend class FaultScript;
    friend class Workspace;

    // Where an event goes once every tap let it pass.
    void deliverToTarget(const Event &event);

    // Called with the lock held: the answer of every element call while untrusted or for a process not running.
    std::optional<AttributeAnswer> refusal(qint32 pid) const;
    AttributeAnswer readAttribute(const Element &element, const QString &attribute);
    AttributeAnswer readAttributeNames(const Element &element) const;
    AttributeAnswer elementAtPosition(const Element &application, const QPointF &point) const;
    AXError performAction(const Element &element, const QString &action);
    quint64 elementHash(const Element &element) const;
    bool checkTrust(bool prompt);
    const RunningApplication *runningApplication(qint32 pid) const;
    std::optional<qint32> pidOf(const QString &bundleIdentifier) const;
    qint32 unusedPid();
    // Called with the lock held.
    void rebuildMissionControl();
    void refreshMissionControl();
    void rebuildDock();

    void assertMainThread() const;
    bool isValidDisplay(int displayIndex) const;
    void spacesDidChange();
    void touchSpacesPreferences();
    // What a host killed while replacing its Spaces preferences left beside them.
    void removeStaleSpacesPreferencesTemporaries();
    void postActiveSpaceChange();
    void recordOpenedUrl(const QUrl &url);
    static quint32 randomIdentitySeed();

    std::unique_ptr<Concurrency::QtScheduler> m_ownScheduler;
    Concurrency::Scheduler *m_scheduler = nullptr;
    mutable QMutex m_mutex;
    Scenario m_scenario;
    bool m_missionControlOpen = false;
    std::optional<InsertionPreview> m_insertionPreview;
    std::optional<qint32> m_launcherPid;
    std::optional<qint32> m_servingPid;
    AccessibilityTree m_tree{randomIdentitySeed()};
    bool m_renewIdentitiesAtOpening = false;
    int m_trustPromptCount = 0;
    QList<QUrl> m_openedUrls;
    qint32 m_lastPid = 2000;
    QString m_stateFolder;

    Accessibility m_accessibility{*this};
    Screens m_screens{*this};
    WindowServer m_windowServer{*this};
    Workspace m_workspace{*this};
    FaultScript m_faults{*this};
    EventServices m_events{*this};
    Application m_application{*this};
    WindowStack m_windowStack{*this};
    Dock m_dock{*this};
    MissionControlInput m_missionControlInput{*this};
    StatusBar m_statusBar{*this};
    InputRouter m_router{*this};
};

} // namespace PlatformHost
