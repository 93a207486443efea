#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace PlatformHost {

class SimulatedDesktop;

// A small window of the host's own, for a person trying the product on the simulated desktop: open and close
// Mission Control, switch to the previous or next Space of the display holding the menu bar, add a desktop there or
// remove its current Space, and grant or revoke the process's Accessibility trust. Its buttons act on the desktop
// directly, as the operating system's own controls would, outside the event stream.
class ControlStripWindow : public QWidget
{
    Q_OBJECT

public:
    explicit ControlStripWindow(SimulatedDesktop &desktop, QWidget *parent = nullptr);

private:
    void placeInCorner();
    void switchBy(int step);
    void followDesktop();

    SimulatedDesktop &m_desktop;
    QPushButton *m_missionControl = nullptr;
    QCheckBox *m_trusted = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace PlatformHost
