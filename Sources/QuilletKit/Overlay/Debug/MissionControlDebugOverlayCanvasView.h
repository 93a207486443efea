#pragma once

#include "QuilletKit/Overlay/MissionControlDebugOverlayInteractionRegion.h"
#include "QuilletKit/Overlay/MissionControlDebugOverlayNode.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

namespace QuilletKit {

// Draws what the Mission Control strip reader considered, over one screen: every accessibility node framed in
// the colour of its classification with a label of what it is, and every pointer region of the overlay labels
// with a badge naming it. Items are placed in the design's screen coordinates relative to `screenFrame`, with
// y growing upward, and raised by `verticalOffset`; items outside the canvas are left out. A diagnostic view:
// the shipped product never creates one.
class MissionControlDebugOverlayCanvasView : public QWidget
{
    Q_OBJECT

public:
    struct Style
    {
        QColor stroke;
        QColor labelBackground;
        qreal lineWidth = 1;

        friend bool operator==(const Style &, const Style &) = default;
    };
    // Rectangles are local to the canvas, y up.
    struct NodeDrawing
    {
        QRectF frame;
        Style style;
        QStringList lines;
        QRectF labelFrame;
    };
    struct RegionDrawing
    {
        QRectF frame;
        Style style;
        QString label;
        QRectF badgeFrame;
    };

    explicit MissionControlDebugOverlayCanvasView(QWidget *parent = nullptr);
    ~MissionControlDebugOverlayCanvasView() override;

    const QList<MissionControlDebugOverlayNode> &nodes() const { return m_nodes; }
    void setNodes(const QList<MissionControlDebugOverlayNode> &nodes);
    const QList<MissionControlDebugOverlayInteractionRegion> &interactionRegions() const
    {
        return m_interactionRegions;
    }
    void setInteractionRegions(const QList<MissionControlDebugOverlayInteractionRegion> &regions);
    const QRectF &screenFrame() const { return m_screenFrame; }
    void setScreenFrame(const QRectF &frame);
    qreal verticalOffset() const { return m_verticalOffset; }
    void setVerticalOffset(qreal offset);

    // What a paint draws, in order.
    QList<NodeDrawing> nodeDrawings() const;
    QList<RegionDrawing> regionDrawings() const;

    static Style style(const MissionControlDebugOverlayNode &node);
    static Style interactionStyle(MissionControlDebugOverlayInteractionRegion::Kind kind);
    // The classification and name of the node at `index`, then its details, one per line.
    static QStringList labelLines(const MissionControlDebugOverlayNode &node, int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF localRect(const QRectF &frame) const;
    // From the canvas's y-up space to the widget's y-down one.
    QRectF toWidget(const QRectF &rect) const;

    QList<MissionControlDebugOverlayNode> m_nodes;
    QList<MissionControlDebugOverlayInteractionRegion> m_interactionRegions;
    QRectF m_screenFrame;
    qreal m_verticalOffset = 0;
};

} // namespace QuilletKit
