/*
 * Declares a widget that lays out one DesktopOverlayRow per desktop layout and exposes those rows
 * through rows(). It holds the coordinator and scheduler by reference, so both must outlive the
 * stack.
 */
#pragma once

#include "QuilletKit/Overlay/OverlayDesktopLayout.h"

#include <QList>
#include <QWidget>

namespace Concurrency {
class Scheduler;
}

namespace QuilletKit {

class DesktopOverlayRow;
class OverlayCoordinator;

// Labels one under the other, 12 points apart, for content that carries several layouts (or none).
class DesktopOverlayPanelStack : public QWidget
{
    Q_OBJECT

public:
    DesktopOverlayPanelStack(const QList<OverlayDesktopLayout> &layouts, OverlayCoordinator &coordinator,
                             Concurrency::Scheduler &scheduler, QWidget *parent = nullptr);
    ~DesktopOverlayPanelStack() override;

    void setDesktopLayouts(const QList<OverlayDesktopLayout> &layouts);
    const QList<DesktopOverlayRow *> &rows() const { return m_rows; }

private:
    // Bound once in the constructor and never rebound, so setDesktopLayouts works with the same
    // coordinator and scheduler.
    OverlayCoordinator &m_coordinator;
    Concurrency::Scheduler &m_scheduler;
    QList<OverlayDesktopLayout> m_layouts;
    QList<DesktopOverlayRow *> m_rows;
};

} // namespace QuilletKit
