/*
 * Paints a transparent debug overlay of boxes and labels over one screen and passes all mouse
 * events through. Each setter stores its input and requests a repaint. `paintEvent` clears the
 * dirty area, then draws `nodeDrawings()` followed by `regionDrawings()`. Both build rectangles in
 * the same way: `localRect` moves a screen frame into the canvas's y-up space, items that miss the
 * canvas are dropped, and `toWidget` flips the result into Qt's y-down space only at paint time.
 * `style` and `interactionStyle` choose a stroke, a label background and a line width per node
 * classification or region kind.
 */
#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayCanvasView.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace QuilletKit {

namespace {

// The platform's named system colours, as the debug overlay uses them.
namespace SystemColor {
const QColor yellow = QColor::fromRgb(255, 204, 0);
const QColor green = QColor::fromRgb(52, 199, 89);
const QColor purple = QColor::fromRgb(175, 82, 222);
const QColor orange = QColor::fromRgb(255, 149, 0);
const QColor blue = QColor::fromRgb(0, 122, 255);
const QColor cyan = QColor::fromRgb(50, 173, 230);
const QColor pink = QColor::fromRgb(255, 45, 85);
const QColor teal = QColor::fromRgb(48, 176, 199);
} // namespace SystemColor

// Takes the colour by value and sets its alpha as a fraction from 0 to 1, so the shared constants
// are never modified.
QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QColor blackAt(float alpha)
{
    return withAlpha(Qt::black, alpha);
}

// All components are fractions from 0 to 1.
QColor calibrated(float red, float green, float blue, float alpha)
{
    return QColor::fromRgbF(red, green, blue, alpha);
}

QFont monospacedFont(QFont::Weight weight)
{
    // A 10-pixel fixed-width system font. Nodes use normal weight and region badges use medium.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(10);
    font.setWeight(weight);
    return font;
}

QString classificationPrefix(const MissionControlDebugOverlayNode &node)
{
    switch (node.classification) {
    case MissionControlDebugOverlayNode::Classification::stripCandidate:
        return QStringLiteral("candidate");
    case MissionControlDebugOverlayNode::Classification::desktopStrip:
        return QStringLiteral("selected");
    case MissionControlDebugOverlayNode::Classification::applicationPreview:
        return QStringLiteral("app-preview");
    case MissionControlDebugOverlayNode::Classification::other:
        break;
    }
    // Only `other` reaches this line. It uses the node's role if one is set, otherwise "node".
    return node.role.value_or(QStringLiteral("node"));
}

} // namespace

MissionControlDebugOverlayCanvasView::MissionControlDebugOverlayCanvasView(QWidget *parent)
    : QWidget(parent)
{
    // The overlay never takes clicks or hovers from whatever lies beneath it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

MissionControlDebugOverlayCanvasView::~MissionControlDebugOverlayCanvasView() = default;

void MissionControlDebugOverlayCanvasView::setNodes(const QList<MissionControlDebugOverlayNode> &nodes)
{
    m_nodes = nodes;
    // `update()` only schedules a paint, so several setters called in a row lead to a single
    // repaint.
    update();
}

void MissionControlDebugOverlayCanvasView::setInteractionRegions(
    const QList<MissionControlDebugOverlayInteractionRegion> &regions)
{
    m_interactionRegions = regions;
    update();
}

void MissionControlDebugOverlayCanvasView::setScreenFrame(const QRectF &frame)
{
    m_screenFrame = frame;
    update();
}

void MissionControlDebugOverlayCanvasView::setVerticalOffset(qreal offset)
{
    m_verticalOffset = offset;
    update();
}

MissionControlDebugOverlayCanvasView::Style
MissionControlDebugOverlayCanvasView::style(const MissionControlDebugOverlayNode &node)
{
    using Classification = MissionControlDebugOverlayNode::Classification;
    switch (node.classification) {
    case Classification::stripCandidate:
        return {withAlpha(SystemColor::yellow, 0.85f), blackAt(0.78f), 1.0};
    case Classification::desktopStrip:
        // A missing `isSelected` counts as not selected, which gives the thinner yellow frame.
        if (node.isSelected.value_or(false)) {
            return {SystemColor::green, blackAt(0.82f), 2.0};
        }
        return {SystemColor::yellow, blackAt(0.82f), 1.5};
    case Classification::applicationPreview:
        return {withAlpha(SystemColor::purple, 0.95f), blackAt(0.82f), 2.0};
    case Classification::other:
        break;
    }
    // Unclassified nodes get a translucent orange frame on a dark reddish label.
    return {withAlpha(SystemColor::orange, 0.75f), calibrated(0.18f, 0.08f, 0.06f, 0.9f), 1.0};
}

MissionControlDebugOverlayCanvasView::Style
MissionControlDebugOverlayCanvasView::interactionStyle(MissionControlDebugOverlayInteractionRegion::Kind kind)
{
    using Kind = MissionControlDebugOverlayInteractionRegion::Kind;
    switch (kind) {
    case Kind::renameCapture:
        return {withAlpha(SystemColor::blue, 0.95f), calibrated(0.05f, 0.1f, 0.2f, 0.9f), 1.5};
    case Kind::renameText:
        return {withAlpha(SystemColor::cyan, 0.95f), calibrated(0.03f, 0.16f, 0.18f, 0.9f), 1.5};
    case Kind::colorChoice:
        return {withAlpha(SystemColor::pink, 0.95f), calibrated(0.2f, 0.05f, 0.14f, 0.9f), 1.5};
    case Kind::commitEdit:
        break;
    }
    // `commitEdit` falls through to the teal style.
    return {withAlpha(SystemColor::teal, 0.95f), calibrated(0.03f, 0.14f, 0.14f, 0.9f), 1.5};
}

QStringList MissionControlDebugOverlayCanvasView::labelLines(const MissionControlDebugOverlayNode &node, int index)
{
    // The name falls back from title to identifier to the list position. For example, a strip
    // candidate at index 3 with neither title nor identifier is labelled "candidate #3".
    const QString name = node.title        ? *node.title
                         : node.identifier ? *node.identifier
                                           : QStringLiteral("#") + QString::number(index);
    return QStringList{classificationPrefix(node) + QLatin1Char(' ') + name} + node.details;
}

QRectF MissionControlDebugOverlayCanvasView::localRect(const QRectF &frame) const
{
    // Example: with the screen frame at (1440, 0) and a vertical offset of 20, a node at (1500,
    // 100) lands at (60, 120). Because y points up, the offset raises the node.
    return QRectF(frame.x() - m_screenFrame.x(), frame.y() - m_screenFrame.y() + m_verticalOffset, frame.width(),
                  frame.height());
}

QRectF MissionControlDebugOverlayCanvasView::toWidget(const QRectF &rect) const
{
    // Flips the y axis. Example: on a 900-pixel-high canvas, a rect with y 120 and height 50 gets
    // a widget top of 900 − 170 = 730.
    return QRectF(rect.x(), height() - (rect.y() + rect.height()), rect.width(), rect.height());
}

QList<MissionControlDebugOverlayCanvasView::NodeDrawing> MissionControlDebugOverlayCanvasView::nodeDrawings() const
{
    const QRectF bounds(0, 0, width(), height());
    QList<NodeDrawing> drawings;
    for (qsizetype index = 0; index < m_nodes.size(); ++index) {
        const MissionControlDebugOverlayNode &node = m_nodes.at(index);
        const QRectF local = localRect(node.frame);
        // A skipped node still uses up its index, so "#n" labels always match the node's position
        // in the full list.
        if (!local.intersects(bounds)) {
            continue;
        }
        const QStringList lines = labelLines(node, int(index));
        // Allows 12 pixels per line plus 8 of padding, with a minimum of 18. Example: 3 lines give
        // 44.
        const qreal labelHeight = std::max<qreal>(18, 12 * lines.size() + 8);
        // The label sits 2 pixels below the node's top edge. If the node is too short for that,
        // the label is clamped to 2 pixels above its bottom edge. The width is the node width
        // minus 4, capped at 320 and raised to at least 140, so a 100-wide node gets a 140-wide
        // label that overhangs it.
        const QRectF label(local.x() + 2, std::max(local.y() + local.height() - labelHeight - 2, local.y() + 2),
                           std::max<qreal>(140, std::min<qreal>(320, local.width() - 4)), labelHeight);
        drawings.append({local, style(node), lines, label});
    }
    return drawings;
}

QList<MissionControlDebugOverlayCanvasView::RegionDrawing> MissionControlDebugOverlayCanvasView::regionDrawings() const
{
    const QRectF bounds(0, 0, width(), height());
    QList<RegionDrawing> drawings;
    for (const MissionControlDebugOverlayInteractionRegion &region : m_interactionRegions) {
        const QRectF local = localRect(region.frame);
        if (!local.intersects(bounds)) {
            continue;
        }
        // The badge sits 2 pixels above the region's top edge, is 16 high, and is 12 wider than
        // the region but never narrower than 72.
        const QRectF badge(local.x(), local.y() + local.height() + 2, std::max<qreal>(72, local.width() + 12), 16);
        drawings.append({local, interactionStyle(region.kind), region.label, badge});
    }
    return drawings;
}

void MissionControlDebugOverlayCanvasView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source mode writes transparent pixels outright, which wipes the previous frame in the dirty
    // area. SourceOver is then restored so the shapes blend.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    painter.setFont(monospacedFont(QFont::Normal));
    for (const NodeDrawing &drawing : nodeDrawings()) {
        painter.setPen(QPen(drawing.style.stroke, drawing.style.lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toWidget(drawing.frame));

        const QRectF label = toWidget(drawing.labelFrame);
        painter.setPen(Qt::NoPen);
        painter.setBrush(drawing.style.labelBackground);
        painter.drawRoundedRect(label, 3, 3);
        const QRectF text = label.adjusted(4, 2, -4, -2);
        QStringList elided;
        for (const QString &line : drawing.lines) {
            // Each line is cut with an ellipsis to fit the inset width. The label height already
            // allows for the number of lines, so no height clipping is applied.
            elided.append(painter.fontMetrics().elidedText(line, Qt::ElideRight, int(text.width())));
        }
        painter.setPen(drawing.style.stroke);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, elided.join(QLatin1Char('\n')));
    }

    painter.setFont(monospacedFont(QFont::Medium));
    for (const RegionDrawing &drawing : regionDrawings()) {
        painter.setPen(QPen(drawing.style.stroke, drawing.style.lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(toWidget(drawing.frame), 4, 4);

        const QRectF badge = toWidget(drawing.badgeFrame);
        painter.setPen(Qt::NoPen);
        painter.setBrush(drawing.style.labelBackground);
        painter.drawRoundedRect(badge, 3, 3);
        painter.setPen(drawing.style.stroke);
        // The badge text is a single line, vertically centred and not elided, so a long label can
        // run past the badge.
        painter.drawText(badge.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter, drawing.label);
    }
}

} // namespace QuilletKit
