/*
 * Assembles the host: loads the scenario, builds the SimulatedDesktop and its control socket
 * server, and routes the toolkit's focus changes into the application's key and main window. Only
 * on a real display platform does it add hardware input, one Mission Control window per display,
 * the status bar and the control strip, and set the browser opener. The destructor tears these
 * down before the desktop they refer to.
 */
#include "PlatformHost/DesktopHost.h"

#include "PlatformHost/Application.h"
#include "PlatformHost/ControlStripWindow.h"
#include "PlatformHost/HardwareInput.h"
#include "PlatformHost/HostControlServer.h"
#include "PlatformHost/MissionControlWindow.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/StatusBarWindow.h"

#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

namespace PlatformHost {

namespace {

Q_LOGGING_CATEGORY(lcDesktopHost, "PlatformHost", QtWarningMsg)

constexpr qreal standardDockHeight = 64;

// A missing file falls back to the default silently; a file that fails to load is reported and
// then falls back the same way.
Scenario loadScenario()
{
    const QString path = DesktopHost::scenarioFilePath();
    if (!QFileInfo::exists(path)) {
        return DesktopHost::defaultScenario();
    }
    QString error;
    if (const std::optional<Scenario> scenario = Scenario::fromFile(path, &error)) {
        return *scenario;
    }
    qCWarning(lcDesktopHost).noquote() << "Ignoring the scenario" << path
                                       << "and using the machine's screens:" << error;
    return DesktopHost::defaultScenario();
}

} // namespace

DesktopHost::DesktopHost(Concurrency::Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_desktop(std::make_unique<SimulatedDesktop>(loadScenario(), scheduler, SimulatedDesktop::defaultStateFolder()))
    , m_controlServer(std::make_unique<HostControlServer>(*m_desktop))
{
    // A failed listen is only logged; the host keeps running without remote control.
    if (!m_controlServer->listen()) {
        qCWarning(lcDesktopHost) << "The desktop host runs without its control socket";
    }
    // A window of the program that the toolkit activates (a panel asked to become key) becomes the application's
    // key and main window, as the window server records it; typed keys go there while the application is active.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            // Host windows are skipped, so focusing the control strip or Mission Control never
            // makes it the application's key window.
            if (window && !Application::isHostWindow(window)) {
                m_desktop->application().makeKeyWindow(window);
                m_desktop->application().makeMainWindow(window);
            }
        });
    }
    // Under the offscreen or minimal platform, or with no platform name, the host stops here: no
    // windows, no input filter and no browser opener.
    if (!hasDisplay()) {
        return;
    }
    // A display session has a desktop around it, whose opener finds the user's browser.
    m_desktop->workspace().setBrowserProgram(QStringLiteral("xdg-open"));
    m_hardwareInput = std::make_unique<HardwareInput>(*m_desktop);
    showMissionControlWindows();
    // Each Mission Control window is bound to a display index, so all of them are rebuilt when the
    // screens change.
    connect(m_desktop.get(), &SimulatedDesktop::screensChanged, this, &DesktopHost::showMissionControlWindows);
    m_statusBar = std::make_unique<StatusBarWindow>(*m_desktop);
    m_controlStrip = std::make_unique<ControlStripWindow>(*m_desktop);
    m_controlStrip->show();
}

DesktopHost::~DesktopHost()
{
    // The windows and the input filter hold the desktop: they go first.
    m_controlStrip.reset();
    m_statusBar.reset();
    m_missionControlWindows.clear();
    m_hardwareInput.reset();
    m_controlServer.reset();
}

QString DesktopHost::scenarioFilePath()
{
    return XdgBaseDirectories::directory("XDG_CONFIG_HOME", QStringLiteral(".config")) +
           QStringLiteral("/verrow-desktop-host/scenario.json");
}

Scenario DesktopHost::defaultScenario()
{
    // Screens are read only under a QGuiApplication; without one, or with no screens, the scenario
    // is generated instead, and the Dock is placed in either case.
    Scenario scenario = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                            ? Scenario::fromScreens(QGuiApplication::screens(), 4)
                            : Scenario();
    if (scenario.displays.isEmpty()) {
        scenario = Scenario::generate();
    }
    scenario.placeDock(standardDockHeight);
    return scenario;
}

bool DesktopHost::hasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    // An empty platform name means no GUI application exists.
    return !platform.isEmpty() && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void DesktopHost::showMissionControlWindows()
{
    // The old windows go before new ones are made, so no display index ever has two.
    m_missionControlWindows.clear();
    for (int d = 0; d < m_desktop->scenario().displays.size(); ++d) {
        m_missionControlWindows.push_back(std::make_unique<MissionControlWindow>(*m_desktop, d));
    }
}

} // namespace PlatformHost
