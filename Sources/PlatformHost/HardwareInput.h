#pragma once

#include <QObject>

class QKeyEvent;
class QMouseEvent;
class QWindow;

namespace PlatformHost {

class SimulatedDesktop;

// A person's mouse and keyboard, when the host runs on a display server: input the window system hands to any
// window of the process is taken from it and posted into the host's event stream at the HID level instead, so that
// it passes every event tap and reaches its target (our windows, the Dock, the stand-in Mission Control) the way
// the host decides, exactly like scripted input. Only the left button, moves and key presses are taken; pop-up
// menus and windows marked with `leaveAlone` (the host's own control strip) get their input directly.
class HardwareInput : public QObject
{
    Q_OBJECT

public:
    explicit HardwareInput(SimulatedDesktop &desktop, QObject *parent = nullptr);
    ~HardwareInput() override;

    static void leaveAlone(QWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool takeMouse(const QMouseEvent *event);
    void takeKey(const QKeyEvent *event);

    SimulatedDesktop &m_desktop;
};

} // namespace PlatformHost
