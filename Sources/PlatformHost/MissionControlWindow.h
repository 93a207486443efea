#pragma once

#include <QWidget>

namespace PlatformHost {

class SimulatedDesktop;

// The stand-in Mission Control as a person sees it on one display, while it is open: a dark backdrop, one thumbnail
// per Space at the frames its accessibility tree reports (with the Space's number, or a full-screen Space's title),
// the add button, the current Space's windows and, on its display, the Dock. It only draws: a person's clicks and keys
// on it reach Mission Control through the host's event stream (HardwareInput), like everyone else's. It stays below our
// overlay panels, which stand on top of every window.
class MissionControlWindow : public QWidget
{
    Q_OBJECT

public:
    MissionControlWindow(SimulatedDesktop &desktop, int displayIndex, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followDesktop();

    SimulatedDesktop &m_desktop;
    int m_displayIndex = 0;
};

} // namespace PlatformHost
