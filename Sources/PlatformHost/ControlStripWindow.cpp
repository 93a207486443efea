/*
 * Builds the control strip as a tool window that stays on top and wires each control straight to
 * the SimulatedDesktop. The Mission Control button, the trust checkbox and the status label follow
 * the desktop through its signals, and once at construction. The window is marked as a host window
 * of the Controls layer, so Application does not count it as ours, and hardware input is told to
 * leave it alone.
 */
#include "PlatformHost/ControlStripWindow.h"

#include "PlatformHost/Application.h"
#include "PlatformHost/Geometry.h"
#include "PlatformHost/HardwareInput.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace PlatformHost {

ControlStripWindow::ControlStripWindow(SimulatedDesktop &desktop, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Desktop host"));
    setObjectName(QStringLiteral("desktopHostControlStrip"));
    auto *layout = new QHBoxLayout(this);
    m_missionControl = new QPushButton(QStringLiteral("Mission Control"), this);
    // Checkable, so the clicked state says whether to open or close; followDesktop resets it when
    // the desktop opens or closes Mission Control by other means.
    m_missionControl->setCheckable(true);
    auto *previous = new QPushButton(QStringLiteral("◀ Space"), this);
    auto *next = new QPushButton(QStringLiteral("Space ▶"), this);
    auto *add = new QPushButton(QStringLiteral("Add Space"), this);
    auto *remove = new QPushButton(QStringLiteral("Remove Space"), this);
    m_trusted = new QCheckBox(QStringLiteral("Accessibility"), this);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_missionControl, previous, next, add, remove, m_trusted, m_status}) {
        layout->addWidget(widget);
    }

    connect(m_missionControl, &QPushButton::clicked, this, [this](bool open) {
        if (open) {
            m_desktop.openMissionControl();
        } else {
            m_desktop.closeMissionControl();
        }
    });
    connect(previous, &QPushButton::clicked, this, [this] { switchBy(-1); });
    connect(next, &QPushButton::clicked, this, [this] { switchBy(1); });
    // Adds the desktop on the active display, the one holding the menu bar.
    connect(add, &QPushButton::clicked, this, [this] { m_desktop.addDesktop(m_desktop.scenario().activeDisplay); });
    connect(remove, &QPushButton::clicked, this, [this] {
        const Scenario scenario = m_desktop.scenario();
        // With no displays there is no current Space to remove.
        if (!scenario.displays.isEmpty()) {
            m_desktop.removeSpace(scenario.activeDisplay, scenario.displays.at(scenario.activeDisplay).currentSpace);
        }
    });
    // setChecked from followDesktop emits toggled when the state differs, which passes the desktop
    // its own current value.
    connect(m_trusted, &QCheckBox::toggled, &m_desktop, &SimulatedDesktop::setProcessTrusted);

    for (const auto signal : {&SimulatedDesktop::missionControlOpenChanged, &SimulatedDesktop::spacesChanged,
                              &SimulatedDesktop::processTrustedChanged}) {
        connect(&desktop, signal, this, &ControlStripWindow::followDesktop);
    }
    // Brings the controls in line with the desktop before any of its signals fires.
    followDesktop();

    // Creating the native window now makes windowHandle non-null before the window is shown;
    // markHostWindow and leaveAlone do nothing with a null window.
    winId();
    Application::markHostWindow(windowHandle(), HostWindowLayer::Controls);
    HardwareInput::leaveAlone(windowHandle());
    placeInCorner();
}

void ControlStripWindow::placeInCorner()
{
    // The bottom-left corner of the first display, clear of the menu bar and of Mission Control's row of desktops
    // along the top.
    constexpr int margin = 12;
    const Scenario scenario = m_desktop.scenario();
    if (scenario.displays.isEmpty()) {
        return;
    }
    // The first display's frame, flipped against the primary display's top into the toolkit's
    // coordinates.
    const QRect display = flipped(scenario.displays.first().frame, m_desktop.primaryTop()).toRect();
    // Sizing first so that height() is the laid-out height used below.
    adjustSize();
    // bottom() + 1 is the display's lower edge: for a display spanning y 0 to 1079 and a 40-pixel
    // strip, y = 1080 − 12 − 40 = 1028.
    move(display.left() + margin, display.bottom() + 1 - margin - height());
}

void ControlStripWindow::switchBy(int step)
{
    const Scenario scenario = m_desktop.scenario();
    if (scenario.displays.isEmpty()) {
        return;
    }
    const HostDisplay &display = scenario.displays.at(scenario.activeDisplay);
    const int count = int(display.spaces.size());
    // Adding count before the modulo wraps both ways without going negative: with 4 Spaces, back
    // from 0 gives (0 − 1 + 4) % 4 = 3, forward from 3 gives 0.
    m_desktop.switchToSpace(scenario.activeDisplay, (display.currentSpace + step + count) % count);
}

void ControlStripWindow::followDesktop()
{
    m_missionControl->setChecked(m_desktop.isMissionControlOpen());
    m_trusted->setChecked(m_desktop.isProcessTrusted());
    const Scenario scenario = m_desktop.scenario();
    if (scenario.displays.isEmpty()) {
        m_status->clear();
        return;
    }
    const HostDisplay &display = scenario.displays.at(scenario.activeDisplay);
    // currentSpace counts from 0 and is shown from 1: the second of four Spaces reads "Space 2 of
    // 4" after the display's name.
    m_status->setText(QStringLiteral("%1: Space %2 of %3")
                          .arg(display.name)
                          .arg(display.currentSpace + 1)
                          .arg(display.spaces.size()));
}

} // namespace PlatformHost
