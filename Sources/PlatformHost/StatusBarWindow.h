#pragma once

#include <QWidget>

namespace PlatformHost {

class SimulatedDesktop;

// The menu bar as a person sees it: a light strip across the top of the display holding the active menu bar, as
// tall as that display's menu-bar inset, with each status item's image centred in its item. It only draws: a
// person's clicks on it reach the bar through the host's event stream (HardwareInput), like everyone else's. Hidden
// while the bar has no height.
class StatusBarWindow : public QWidget
{
    Q_OBJECT

public:
    explicit StatusBarWindow(SimulatedDesktop &desktop, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void followBar();
    void showToolTip(const QPointF &location);

    SimulatedDesktop &m_desktop;
};

} // namespace PlatformHost
