#pragma once

#include "QuilletKit/Overlay/OverlayDesktopLayout.h"

#include <QRectF>
#include <QWidget>

class QPainter;

namespace Concurrency {
class Scheduler;
}

namespace QuilletKit {

class DesktopEditableContent;
class OverlayCoordinator;
class OverlayDesktopTheme;

// One label: a capsule the size of its panel, filled with the desktop's colour and outlined with its border
// colour, holding the name and the edit toggle. The capsule's colour follows the layout handed in by the last
// pass; the name and the toggle follow the coordinator at once.
class DesktopOverlayRow : public QWidget
{
    Q_OBJECT

public:
    DesktopOverlayRow(const OverlayDesktopLayout &layout, OverlayCoordinator &coordinator,
                      Concurrency::Scheduler &scheduler, QWidget *parent = nullptr);
    ~DesktopOverlayRow() override;

    const OverlayDesktopLayout &desktopLayout() const { return m_layout; }
    void setDesktopLayout(const OverlayDesktopLayout &layout);
    DesktopEditableContent *content() const { return m_content; }

    // Where a screen rectangle of the layout falls inside its panel, whose top-left corner is the origin with y
    // growing downward.
    static QRectF localRect(const QRectF &screenRect, const QRectF &panelFrame);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void paintCapsule(QPainter &painter, const QRectF &capsule, const OverlayDesktopTheme &theme);
    void placeContent();

    OverlayDesktopLayout m_layout;
    DesktopEditableContent *m_content = nullptr;
};

} // namespace QuilletKit
