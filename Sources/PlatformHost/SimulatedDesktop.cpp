/*
 * Keeps the one scenario model behind every service object, guarded by m_mutex. Readers copy or
 * query it under the lock from any thread. Most mutators assert the main thread, change the model
 * inside a locked block, and only after releasing the lock emit signals, post workspace
 * notifications or call helpers that lock again. Space changes funnel through spacesDidChange,
 * which rewrites the Spaces preferences file, emits spacesChanged and, while Mission Control is
 * open, rebuilds its tree. Accessibility calls pass the refusal check before reading the
 * accessibility tree.
 */
#include "PlatformHost/SimulatedDesktop.h"

#include "PlatformHost/Geometry.h"
#include "PlatformHost/PopupWindows.h"
#include "PlatformHost/WindowLevels.h"

#include "AtomicFile/AtomicFile.h"
#include "Concurrency/QtScheduler.h"
#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>

namespace PlatformHost {

namespace {

// Debug and info messages of this category are off unless enabled; warnings show.
Q_LOGGING_CATEGORY(lcHost, "PlatformHost", QtWarningMsg)

QString servingBundleIdentifier(int majorVersion)
{
    // Version 26 is served by the Dock's identifier; 27 and later by the window manager's.
    return majorVersion < 27 ? dockBundleIdentifier() : windowManagerBundleIdentifier();
}

} // namespace

// m_ownScheduler is declared before m_scheduler, so its pointer already exists when m_scheduler is
// initialised.
SimulatedDesktop::SimulatedDesktop(const Scenario &scenario, const QString &stateFolder, QObject *parent)
    : QObject(parent)
    , m_ownScheduler(std::make_unique<Concurrency::QtScheduler>())
    , m_scheduler(m_ownScheduler.get())
    , m_scenario(scenario.normalised())
    , m_stateFolder(stateFolder)
{
    // Leftovers of an interrupted replacement are removed before the first write, then the file is
    // rewritten from the new model and the Dock tree is built.
    removeStaleSpacesPreferencesTemporaries();
    touchSpacesPreferences();
    rebuildDock();
}

// Borrows the caller's scheduler; m_ownScheduler stays empty.
SimulatedDesktop::SimulatedDesktop(const Scenario &scenario, Concurrency::Scheduler &scheduler,
                                   const QString &stateFolder, QObject *parent)
    : QObject(parent)
    , m_scheduler(&scheduler)
    , m_scenario(scenario.normalised())
    , m_stateFolder(stateFolder)
{
    removeStaleSpacesPreferencesTemporaries();
    touchSpacesPreferences();
    rebuildDock();
}

SimulatedDesktop::~SimulatedDesktop() = default;

// Seeds m_tree from the system generator.
quint32 SimulatedDesktop::randomIdentitySeed()
{
    return QRandomGenerator::system()->generate();
}

QString SimulatedDesktop::defaultStateFolder()
{
    return XdgBaseDirectories::directory("XDG_STATE_HOME", QStringLiteral(".local/state")) +
           QStringLiteral("/verrow-desktop-host");
}

Scenario SimulatedDesktop::scenario() const
{
    QMutexLocker locker(&m_mutex);
    // A copy, so callers can walk it without holding the lock.
    return m_scenario;
}

void SimulatedDesktop::loadScenario(const Scenario &scenario)
{
    assertMainThread();
    // Closing first removes the launcher from the old model and clears the tree, and its signals
    // come before those of the reload.
    closeMissionControl();
    {
        QMutexLocker locker(&m_mutex);
        m_scenario = scenario.normalised();
        // Tree identities of Spaces the new scenario no longer has are dropped.
        m_tree.forgetIdentitiesOfGoneSpaces(m_scenario);
        rebuildDock();
    }
    // Signals and spacesDidChange come after the lock is released: spacesDidChange locks m_mutex
    // again through scenario() and refreshMissionControl, and QMutex is not recursive.
    Q_EMIT screensChanged();
    Q_EMIT runningApplicationsChanged();
    Q_EMIT operatingSystemVersionChanged();
    Q_EMIT processTrustedChanged();
    spacesDidChange();
}

OperatingSystemVersion SimulatedDesktop::operatingSystemVersion() const
{
    // Minor and patch are always 0.
    return OperatingSystemVersion{operatingSystemMajorVersion(), 0, 0};
}

int SimulatedDesktop::operatingSystemMajorVersion() const
{
    QMutexLocker locker(&m_mutex);
    return m_scenario.operatingSystemMajorVersion;
}

void SimulatedDesktop::setOperatingSystemMajorVersion(int majorVersion)
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        // An unchanged value returns without a signal.
        if (m_scenario.operatingSystemMajorVersion == majorVersion) {
            return;
        }
        m_scenario.operatingSystemMajorVersion = majorVersion;
    }
    Q_EMIT operatingSystemVersionChanged();
    // A version change can switch the serving application, so an open Mission Control is rebuilt.
    refreshMissionControl();
}

bool SimulatedDesktop::isProcessTrusted() const
{
    QMutexLocker locker(&m_mutex);
    return m_scenario.processTrusted;
}

void SimulatedDesktop::setProcessTrusted(bool trusted)
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        if (m_scenario.processTrusted == trusted) {
            return;
        }
        m_scenario.processTrusted = trusted;
    }
    Q_EMIT processTrustedChanged();
}

int SimulatedDesktop::trustPromptCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_trustPromptCount;
}

bool SimulatedDesktop::isMissionControlOpen() const
{
    QMutexLocker locker(&m_mutex);
    return m_missionControlOpen;
}

void SimulatedDesktop::openMissionControl()
{
    assertMainThread();
    // Declared outside the lock so its launch notification can be posted after unlocking.
    RunningApplication launcher;
    {
        QMutexLocker locker(&m_mutex);
        if (m_missionControlOpen) {
            return;
        }
        m_missionControlOpen = true;
        // unusedPid gives the launcher a pid no running application uses.
        launcher = RunningApplication{unusedPid(), missionControlLauncherBundleIdentifier(),
                                      QStringLiteral("Mission Control")};
        m_launcherPid = launcher.pid;
        m_scenario.applications.append(launcher);
        // std::exchange is evaluated first, so the one-shot flag is cleared at every opening, even
        // when the scenario's churnIdentities already asks for renewal.
        if (std::exchange(m_renewIdentitiesAtOpening, false) || m_scenario.churnIdentities) {
            m_tree.renewIdentities();
        }
        // Built after any renewal, with the serving application chosen from the current version.
        rebuildMissionControl();
    }
    // Mission Control takes the pointer and the keyboard from every application: our open pop-up closes, as it does
    // when a press lands outside it, and holds nothing under Mission Control.
    PopupWindows::closeAll();
    Q_EMIT missionControlOpenChanged();
    Q_EMIT runningApplicationsChanged();
    // The launcher's launch is announced like any other application's.
    m_workspace.notificationCenter().post(Workspace::launchNotification(launcher));
}

void SimulatedDesktop::closeMissionControl()
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        if (!m_missionControlOpen) {
            return;
        }
        m_missionControlOpen = false;
        // Closing drops the preview, the tree and the serving pid, so missionControlThumbnails
        // answers empty until the next opening.
        m_insertionPreview.reset();
        m_tree.clear();
        m_servingPid.reset();
        // Removes every application that carries the launcher's pid.
        if (m_launcherPid) {
            m_scenario.applications.removeIf(
                [pid = *m_launcherPid](const RunningApplication &application) { return application.pid == pid; });
            m_launcherPid.reset();
        }
    }
    // Reset after unlocking, before the close signal.
    m_missionControlInput.reset();
    Q_EMIT missionControlOpenChanged();
    Q_EMIT runningApplicationsChanged();
}

QString SimulatedDesktop::missionControlBundleIdentifier() const
{
    // Reads the version under the lock, then maps it.
    return servingBundleIdentifier(operatingSystemMajorVersion());
}

QList<MissionControlThumbnail> SimulatedDesktop::missionControlThumbnails() const
{
    QMutexLocker locker(&m_mutex);
    QList<MissionControlThumbnail> thumbnails;
    // Empty while closed, when no serving application runs, or with no displays.
    if (!m_missionControlOpen || !m_servingPid || m_scenario.displays.isEmpty()) {
        return thumbnails;
    }
    // Recomputed on each call, with the current preview, so it matches the tree built from the
    // same inputs.
    const MissionControlLayout layout = MissionControlLayout::compute(m_scenario, m_insertionPreview);
    const QRectF &first = m_scenario.displays.first().frame;
    // Layout display d is taken to be scenario display d.
    for (int d = 0; d < layout.displays.size(); ++d) {
        const HostDisplay &display = m_scenario.displays.at(d);
        for (const MissionControlLayout::Thumbnail &thumbnail : layout.displays.at(d).thumbnails) {
            const quint64 id = display.spaces.at(thumbnail.spaceIndex).managedSpaceId;
            const std::optional<Element> element =
                m_tree.elementForKey(AccessibilityTree::thumbnailKey(display.uuid, id));
            // Flips against the first display's top edge, computed inline since primaryTop would
            // lock again: a first frame at y 0 and height 1080 gives 1080.
            thumbnails.append(MissionControlThumbnail{d, thumbnail.spaceIndex, id, element.value_or(Element{}),
                                                      flipped(thumbnail.frame, first.y() + first.height()),
                                                      thumbnail.frame});
        }
    }
    return thumbnails;
}

QList<Element> SimulatedDesktop::elementsWithIdentifier(const QString &identifier) const
{
    QMutexLocker locker(&m_mutex);
    return m_tree.elementsWithIdentifier(identifier);
}

std::optional<InsertionPreview> SimulatedDesktop::insertionPreview() const
{
    QMutexLocker locker(&m_mutex);
    return m_insertionPreview;
}

void SimulatedDesktop::setInsertionPreview(const std::optional<InsertionPreview> &preview)
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        // Ignored while closed, so a preview cannot be set ahead of an opening; an equal preview
        // does not rebuild.
        if (!m_missionControlOpen || m_insertionPreview == preview) {
            return;
        }
        m_insertionPreview = preview;
    }
    refreshMissionControl();
}

void SimulatedDesktop::switchToSpace(int displayIndex, int spaceIndex)
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        if (!isValidDisplay(displayIndex) || spaceIndex < 0 ||
            spaceIndex >= m_scenario.displays.at(displayIndex).spaces.size()) {
            qCWarning(lcHost) << "No Space" << spaceIndex << "on display" << displayIndex << "to switch to";
            return;
        }
        HostDisplay &display = m_scenario.displays[displayIndex];
        // Reselecting the current Space changes nothing and notifies nothing.
        if (display.currentSpace == spaceIndex) {
            return;
        }
        display.currentSpace = spaceIndex;
    }
    // spacesChanged and the file update come before the active-Space notification.
    spacesDidChange();
    postActiveSpaceChange();
}

void SimulatedDesktop::churnIdentities()
{
    assertMainThread();
    QMutexLocker locker(&m_mutex);
    // Consumed by the next openMissionControl.
    m_renewIdentitiesAtOpening = true;
}

std::optional<int> SimulatedDesktop::addDesktop(int displayIndex)
{
    assertMainThread();
    int index = 0;
    {
        QMutexLocker locker(&m_mutex);
        if (!isValidDisplay(displayIndex)) {
            qCWarning(lcHost) << "No display" << displayIndex << "to add a desktop to";
            return std::nullopt;
        }
        HostSpace space;
        // The new Space's UUID is derived from its managed id.
        space.managedSpaceId = m_scenario.nextManagedSpaceId();
        space.uuid = Scenario::spaceUuid(space.managedSpaceId);
        HostDisplay &display = m_scenario.displays[displayIndex];
        display.spaces.append(space);
        // With three Spaces already, the new desktop's index is 3.
        index = int(display.spaces.size()) - 1;
    }
    // The current Space is unchanged, so no active-Space notification.
    spacesDidChange();
    return index;
}

bool SimulatedDesktop::removeSpace(int displayIndex, int spaceIndex)
{
    assertMainThread();
    bool currentChanged = false;
    {
        QMutexLocker locker(&m_mutex);
        if (!isValidDisplay(displayIndex) || spaceIndex < 0 ||
            spaceIndex >= m_scenario.displays.at(displayIndex).spaces.size()) {
            qCWarning(lcHost) << "No Space" << spaceIndex << "on display" << displayIndex << "to remove";
            return false;
        }
        HostDisplay &display = m_scenario.displays[displayIndex];
        const bool isDesktop = display.spaces.at(spaceIndex).type == SpaceType::Desktop;
        // Only desktops count: a full-screen Space can be removed even when one desktop remains.
        const auto desktops = std::count_if(display.spaces.cbegin(), display.spaces.cend(),
                                            [](const HostSpace &space) { return space.type == SpaceType::Desktop; });
        if (isDesktop && desktops == 1) {
            qCWarning(lcHost) << "Display" << displayIndex << "keeps its last desktop";
            return false;
        }
        display.spaces.removeAt(spaceIndex);
        // Identities are dropped after the Space leaves the model.
        m_tree.forgetIdentitiesOfGoneSpaces(m_scenario);
        // With current 2: removing 0 gives 1; removing 2 gives 1 and notifies; with current 0,
        // removing 0 keeps 0, which now names the former Space 1, and still notifies.
        if (spaceIndex < display.currentSpace) {
            --display.currentSpace;
        } else if (spaceIndex == display.currentSpace) {
            display.currentSpace = std::max(0, spaceIndex - 1);
            currentChanged = true;
        }
    }
    spacesDidChange();
    if (currentChanged) {
        postActiveSpaceChange();
    }
    return true;
}

bool SimulatedDesktop::moveWindow(quint32 wid, int displayIndex, int spaceIndex)
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        // The target must be a desktop; full-screen Spaces take no windows.
        if (!isValidDisplay(displayIndex) || spaceIndex < 0 ||
            spaceIndex >= m_scenario.displays.at(displayIndex).spaces.size() ||
            m_scenario.displays.at(displayIndex).spaces.at(spaceIndex).type != SpaceType::Desktop) {
            qCWarning(lcHost) << "No desktop" << spaceIndex << "on display" << displayIndex << "to move a window to";
            return false;
        }
        std::optional<HostWindow> moved;
        // Both loops stop at the first match; only that copy of the window moves.
        for (int d = 0; d < m_scenario.displays.size() && !moved; ++d) {
            for (int s = 0; s < m_scenario.displays.at(d).spaces.size() && !moved; ++s) {
                QList<HostWindow> &windows = m_scenario.displays[d].spaces[s].windows;
                const auto found = std::find_if(windows.begin(), windows.end(),
                                                [wid](const HostWindow &window) { return window.wid == wid; });
                if (found == windows.end()) {
                    continue;
                }
                // A window already on the target answers false without a warning or a change.
                if (d == displayIndex && s == spaceIndex) {
                    return false;
                }
                // Copied before erasing, since erase invalidates found.
                moved = *found;
                windows.erase(found);
            }
        }
        if (!moved) {
            qCWarning(lcHost) << "No window" << wid << "to move";
            return false;
        }
        // Added at the end of the target's window list.
        m_scenario.displays[displayIndex].spaces[spaceIndex].windows.append(*moved);
    }
    spacesDidChange();
    return true;
}

void SimulatedDesktop::setActiveDisplay(int displayIndex)
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        if (!isValidDisplay(displayIndex)) {
            qCWarning(lcHost) << "No display" << displayIndex << "to hold the menu bar";
            return;
        }
        if (m_scenario.activeDisplay == displayIndex) {
            return;
        }
        m_scenario.activeDisplay = displayIndex;
    }
    spacesDidChange();
    // The menu bar's display changed, so the active Space counts as changed.
    postActiveSpaceChange();
}

void SimulatedDesktop::launchApplication(const RunningApplication &application)
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        // A pid already running is refused, with no signal.
        if (runningApplication(application.pid)) {
            qCWarning(lcHost) << "Process" << application.pid << "is already running";
            return;
        }
        m_scenario.applications.append(application);
        // The Dock tree is rebuilt, since the new application may be the Dock.
        rebuildDock();
    }
    Q_EMIT runningApplicationsChanged();
    // The new application may be the serving one, so an open Mission Control rebuilds.
    refreshMissionControl();
    m_workspace.notificationCenter().post(Workspace::launchNotification(application));
}

void SimulatedDesktop::terminateApplication(qint32 pid)
{
    assertMainThread();
    {
        QMutexLocker locker(&m_mutex);
        // removeIf answers the count removed; zero means no such process and nothing is emitted.
        if (m_scenario.applications.removeIf([pid](const RunningApplication &app) { return app.pid == pid; }) == 0) {
            return;
        }
        rebuildDock();
    }
    Q_EMIT runningApplicationsChanged();
    refreshMissionControl();
}

QString SimulatedDesktop::spacesPreferencesFilePath() const
{
    // Without a state folder no file is read or written.
    if (m_stateFolder.isEmpty()) {
        return QString();
    }
    return m_stateFolder + QStringLiteral("/Library/Preferences/com.apple.spaces.plist");
}

QList<QUrl> SimulatedDesktop::openedUrls() const
{
    QMutexLocker locker(&m_mutex);
    return m_openedUrls;
}

qreal SimulatedDesktop::primaryTop() const
{
    QMutexLocker locker(&m_mutex);
    // With no displays the top is 0.
    if (m_scenario.displays.isEmpty()) {
        return 0;
    }
    const QRectF &frame = m_scenario.displays.first().frame;
    return frame.y() + frame.height();
}

void SimulatedDesktop::assertMainThread() const
{
    // Compares with the object's own thread; Q_ASSERT_X is compiled out of release builds.
    Q_ASSERT_X(QThread::currentThread() == thread(), "SimulatedDesktop", "changes belong on the main thread");
}

bool SimulatedDesktop::isValidDisplay(int displayIndex) const
{
    // Reads m_scenario, so callers hold the lock.
    return displayIndex >= 0 && displayIndex < m_scenario.displays.size();
}

void SimulatedDesktop::spacesDidChange()
{
    // Must be called without the lock: each step locks m_mutex.
    touchSpacesPreferences();
    Q_EMIT spacesChanged();
    refreshMissionControl();
}

void SimulatedDesktop::refreshMissionControl()
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_missionControlOpen) {
            return;
        }
        // Rebuilt under the lock; the signal goes out after it is released.
        rebuildMissionControl();
    }
    Q_EMIT missionControlLayoutChanged();
}

void SimulatedDesktop::rebuildMissionControl()
{
    // Needs the lock held. With no serving application running, the tree and serving pid are
    // cleared.
    const std::optional<qint32> pid = pidOf(servingBundleIdentifier(m_scenario.operatingSystemMajorVersion));
    if (!pid) {
        m_tree.clear();
        m_servingPid.reset();
        return;
    }
    m_servingPid = pid;
    // The last argument is true only when the serving pid is the window manager's; a window
    // manager that is not running compares unequal.
    m_tree.buildMissionControl(m_scenario, MissionControlLayout::compute(m_scenario, m_insertionPreview), *pid,
                               *pid == pidOf(windowManagerBundleIdentifier()));
}

void SimulatedDesktop::rebuildDock()
{
    // Pid 0 when no Dock application runs.
    m_tree.buildDock(pidOf(dockBundleIdentifier()).value_or(0), DockLayout::compute(m_scenario));
}

std::optional<AttributeAnswer> SimulatedDesktop::refusal(qint32 pid) const
{
    // Trust is checked first, so an untrusted call on a pid that is not running answers API
    // disabled.
    if (!m_scenario.processTrusted) {
        return AttributeAnswer::failure(AXErrorCode::APIDisabled);
    }
    if (!runningApplication(pid)) {
        return AttributeAnswer::failure(AXErrorCode::CannotComplete);
    }
    return std::nullopt;
}

AttributeAnswer SimulatedDesktop::readAttribute(const Element &element, const QString &attribute)
{
    QMutexLocker locker(&m_mutex);
    if (const std::optional<AttributeAnswer> refused = refusal(element.pid)) {
        return *refused;
    }
    // refusal passed, so the application exists and the pointer is not null.
    return m_tree.read(element, attribute, *runningApplication(element.pid));
}

AttributeAnswer SimulatedDesktop::readAttributeNames(const Element &element) const
{
    QMutexLocker locker(&m_mutex);
    if (const std::optional<AttributeAnswer> refused = refusal(element.pid)) {
        return *refused;
    }
    return m_tree.readNames(element);
}

AttributeAnswer SimulatedDesktop::elementAtPosition(const Element &application, const QPointF &point) const
{
    // Hit testing follows the windows' stacking: where a window stands above the Dock and Mission Control, no
    // other process has an element. The windows live on the main thread, so only a test made there sees them.
    const bool onMainThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    // Read before taking the lock, and only on the application's main thread; elsewhere no window
    // covers anything.
    std::optional<WindowStack::Entry> front;
    if (onMainThread) {
        front = m_windowStack.entryAt(point);
    }
    // Covered only when the front entry is a window whose level is above the Dock's.
    const bool coveredByAWindow = front && front->window && front->level > WindowLevel::dock;
    QMutexLocker locker(&m_mutex);
    if (const std::optional<AttributeAnswer> refused = refusal(application.pid)) {
        return *refused;
    }
    // The window manager owns the screen's hit testing, also while the Dock draws Mission Control.
    qint32 treePid = application.pid;
    // While open, the window manager's pid reads the serving application's tree, including the
    // Dock's before version 27.
    if (m_missionControlOpen && m_servingPid && application.pid == pidOf(windowManagerBundleIdentifier())) {
        treePid = *m_servingPid;
    }
    // Checked after refusal, so an untrusted call still answers API disabled.
    if (coveredByAWindow) {
        return AttributeAnswer::failure(AXErrorCode::NoValue);
    }
    return m_tree.elementAt(treePid, point);
}

AXError SimulatedDesktop::performAction(const Element &element, const QString &action)
{
    std::optional<QString> key;
    {
        QMutexLocker locker(&m_mutex);
        if (const std::optional<AttributeAnswer> refused = refusal(element.pid)) {
            return refused->error;
        }
        key = m_tree.keyOf(element);
        if (!key) {
            // An element without a key: an application has no action; anything else is invalid.
            return element.isApplication() ? AXErrorCode::ActionUnsupported : AXErrorCode::InvalidElement;
        }
    }
    // Checked after the key, so an invalid element answers so whatever the action.
    if (action != QLatin1String("AXPress")) {
        return AXErrorCode::ActionUnsupported;
    }
    std::function<void()> press;
    // scenario() locks on its own, so the copy is taken after the lock above is released.
    const Scenario current = scenario();
    // Dock items are searched first, then each display's add button and its thumbnails; the first
    // matching key wins.
    for (int i = 0; i < current.dock.items.size() && !press; ++i) {
        if (*key == AccessibilityTree::dockItemKey(i)) {
            press = [this, i] { m_dock.press(i, true); };
        }
    }
    for (int d = 0; d < current.displays.size() && !press; ++d) {
        const HostDisplay &display = current.displays.at(d);
        if (*key == AccessibilityTree::addButtonKey(display.uuid)) {
            press = [this, d] { addDesktop(d); };
        }
        for (int s = 0; s < display.spaces.size() && !press; ++s) {
            if (*key == AccessibilityTree::thumbnailKey(display.uuid, display.spaces.at(s).managedSpaceId)) {
                // A thumbnail press switches to its Space, then closes Mission Control.
                press = [this, d, s] {
                    switchToSpace(d, s);
                    closeMissionControl();
                };
            }
        }
    }
    if (!press) {
        return AXErrorCode::ActionUnsupported;
    }
    // Accessibility may be called from any thread; the desktop changes on its own.
    QMetaObject::invokeMethod(this, press,
                              QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    // Success is answered before a queued press has run; the change lands later on the desktop's
    // thread.
    return AXErrorCode::Success;
}

quint64 SimulatedDesktop::elementHash(const Element &element) const
{
    QMutexLocker locker(&m_mutex);
    return m_tree.hash(element);
}

bool SimulatedDesktop::checkTrust(bool prompt)
{
    bool trusted = false;
    {
        QMutexLocker locker(&m_mutex);
        trusted = m_scenario.processTrusted;
        // Trusted, or untrusted without a prompt: answered without counting.
        if (trusted || !prompt) {
            return trusted;
        }
        ++m_trustPromptCount;
    }
    // Emitted after unlocking, on the calling thread; the answer stays false.
    Q_EMIT trustPromptShown();
    return trusted;
}

const RunningApplication *SimulatedDesktop::runningApplication(qint32 pid) const
{
    // The pointer is into m_scenario.applications and holds only while the lock is held and the
    // list is unchanged.
    for (const RunningApplication &application : m_scenario.applications) {
        if (application.pid == pid) {
            return &application;
        }
    }
    return nullptr;
}

qint32 SimulatedDesktop::unusedPid()
{
    // Increments before checking, so with m_lastPid 2000 and 2001 running, the answer is 2002.
    do {
        ++m_lastPid;
    } while (runningApplication(m_lastPid));
    return m_lastPid;
}

std::optional<qint32> SimulatedDesktop::pidOf(const QString &bundleIdentifier) const
{
    // The first application with that identifier wins.
    for (const RunningApplication &application : m_scenario.applications) {
        if (application.bundleIdentifier == bundleIdentifier) {
            return application.pid;
        }
    }
    return std::nullopt;
}

void SimulatedDesktop::touchSpacesPreferences()
{
    const QString path = spacesPreferencesFilePath();
    if (path.isEmpty()) {
        return;
    }
    // Creates the parent folders; failing that, nothing is written.
    if (!QDir().mkpath(QFileInfo(path).path())) {
        qCWarning(lcHost) << "Cannot create the Spaces preferences folder for" << path;
        return;
    }
    // Only the change matters to readers (they watch the folder); the content is a summary for a person.
    QJsonArray displays;
    // scenario() locks, so callers must not hold m_mutex.
    for (const HostDisplay &display : scenario().displays) {
        QJsonArray spaces;
        for (const HostSpace &space : display.spaces) {
            // The Space type is written as its enum's integer.
            spaces.append(QJsonObject{{QStringLiteral("ManagedSpaceID"), qint64(space.managedSpaceId)},
                                      {QStringLiteral("type"), int(space.type)},
                                      {QStringLiteral("uuid"), Screens::uuidString(space.uuid)}});
        }
        displays.append(QJsonObject{{QStringLiteral("Display Identifier"), Screens::uuidString(display.uuid)},
                                    {QStringLiteral("Current Space"), display.currentSpace},
                                    {QStringLiteral("Spaces"), spaces}});
    }
    // Written by replacement, as preference files are, so that the folder sees an entry change.
    if (const auto failure = AtomicFile::replace(path, QJsonDocument(displays).toJson())) {
        qCWarning(lcHost).noquote() << failure->description();
    }
}

void SimulatedDesktop::removeStaleSpacesPreferencesTemporaries()
{
    const QString path = spacesPreferencesFilePath();
    if (path.isEmpty()) {
        return;
    }
    // Each name removed is logged.
    for (const QString &name : AtomicFile::removeStaleTemporaries(path)) {
        qCWarning(lcHost).noquote() << QStringLiteral("Removed %1, left behind by an interrupted save").arg(name);
    }
}

void SimulatedDesktop::postActiveSpaceChange()
{
    // Posted without an object.
    m_workspace.notificationCenter().post(Notification{Workspace::activeSpaceDidChangeNotification(), std::nullopt});
}

void SimulatedDesktop::deliverToTarget(const Event &event)
{
    m_router.route(event);
}

void SimulatedDesktop::recordOpenedUrl(const QUrl &url)
{
    {
        // Emitted after unlocking, on the thread that opened the URL.
        QMutexLocker locker(&m_mutex);
        m_openedUrls.append(url);
    }
    Q_EMIT urlOpened(url);
}

} // namespace PlatformHost
