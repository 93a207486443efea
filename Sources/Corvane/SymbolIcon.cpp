/*
 * Draws named symbols from a fixed table of drawing functions, each working on the unit square.
 * paint looks a name up, maps the unit square onto the box and runs the drawing; the widget's
 * paintEvent and the static pixmap both go through it. The table is built once, on first use.
 */
#include "Corvane/SymbolIcon.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <functional>

namespace Corvane {

namespace {

// Each symbol is drawn on a unit square (0…1 both ways, y down) scaled to its box.
using Drawing = std::function<void(QPainter &, const QColor &)>;

// Widths are in unit-square units, so the default 0.1 becomes a 1.4-pixel line in a 14-point box.
// Round caps and joins soften the ends and corners.
QPen line(const QColor &color, qreal width = 0.1)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The first point starts the path and every later one extends it. A list that repeats one point,
// as the dots of "info.circle" and "exclamationmark.triangle" do, makes a zero-length segment
// whose only extent is the pen's round cap.
void polyline(QPainter &painter, const QColor &color, std::initializer_list<QPointF> points, qreal width = 0.1)
{
    painter.setPen(line(color, width));
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
        first = false;
    }
    painter.drawPath(path);
}

// A radius of 0.42 with a 0.08 pen puts the stroke's outer edge at 0.46 from the centre, inside
// the unit square.
void ring(QPainter &painter, const QColor &color)
{
    painter.setPen(line(color, 0.08));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
}

// The radius of 0.46 matches the ring's outer edge, so filled and outlined symbols take up the
// same size.
void disc(QPainter &painter, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(0.5, 0.5), 0.46, 0.46);
}

// A function-local static: it is built on the first call and shared by every later call. Any name
// that is not a key here finds nothing.
const QHash<QString, Drawing> &drawings()
{
    static const QHash<QString, Drawing> table{
        {QStringLiteral("chevron.left"),
         [](QPainter &p, const QColor &c) {
             // The heavier 0.13 line suits a chevron drawn from only two strokes.
             polyline(p, c, {{0.62, 0.18}, {0.32, 0.5}, {0.62, 0.82}}, 0.13);
         }},
        {QStringLiteral("chevron.right"),
         [](QPainter &p, const QColor &c) {
             polyline(p, c, {{0.38, 0.18}, {0.68, 0.5}, {0.38, 0.82}}, 0.13);
         }},
        {QStringLiteral("circle"), [](QPainter &p, const QColor &c) { ring(p, c); }},
        {QStringLiteral("info.circle"),
         [](QPainter &p, const QColor &c) {
             ring(p, c);
             polyline(p, c, {{0.5, 0.45}, {0.5, 0.72}});
             polyline(p, c, {{0.5, 0.3}, {0.5, 0.3}}, 0.12);
         }},
        {QStringLiteral("exclamationmark.triangle"),
         [](QPainter &p, const QColor &c) {
             // The outline ends on its first point, which closes the triangle.
             polyline(p, c, {{0.5, 0.1}, {0.94, 0.88}, {0.06, 0.88}, {0.5, 0.1}}, 0.08);
             polyline(p, c, {{0.5, 0.38}, {0.5, 0.62}});
             polyline(p, c, {{0.5, 0.76}, {0.5, 0.76}}, 0.12);
         }},
        {QStringLiteral("checkmark.circle.fill"),
         [](QPainter &p, const QColor &c) {
             disc(p, c);
             // The tick is always white, whatever colour is given, so it shows against the filled
             // disc.
             polyline(p, Qt::white, {{0.3, 0.52}, {0.44, 0.66}, {0.7, 0.36}});
         }},
        {QStringLiteral("arrow.down.circle.fill"),
         [](QPainter &p, const QColor &c) {
             disc(p, c);
             polyline(p, Qt::white, {{0.5, 0.26}, {0.5, 0.72}});
             polyline(p, Qt::white, {{0.32, 0.54}, {0.5, 0.72}, {0.68, 0.54}});
         }},
        {QStringLiteral("checkmark.circle"),
         [](QPainter &p, const QColor &c) {
             ring(p, c);
             polyline(p, c, {{0.3, 0.52}, {0.44, 0.66}, {0.7, 0.36}});
         }},
        {QStringLiteral("arrow.up.circle"),
         [](QPainter &p, const QColor &c) {
             ring(p, c);
             polyline(p, c, {{0.5, 0.74}, {0.5, 0.28}});
             polyline(p, c, {{0.32, 0.46}, {0.5, 0.28}, {0.68, 0.46}});
         }},
        {QStringLiteral("clock"),
         [](QPainter &p, const QColor &c) {
             ring(p, c);
             polyline(p, c, {{0.5, 0.24}, {0.5, 0.5}, {0.68, 0.62}});
         }},
        {QStringLiteral("arrow.clockwise"),
         [](QPainter &p, const QColor &c) {
             p.setPen(line(c));
             p.setBrush(Qt::NoBrush);
             // The arc starts at 100°, just left of the top, and runs 300° clockwise, leaving a
             // 60° gap on the upper left. The chevron near the top marks the arc's starting end.
             p.drawArc(QRectF(0.14, 0.14, 0.72, 0.72), 100 * 16, -300 * 16);
             polyline(p, c, {{0.42, 0.04}, {0.56, 0.15}, {0.44, 0.28}});
         }},
        {QStringLiteral("bell"),
         [](QPainter &p, const QColor &c) {
             // Three curves run from the lower left rim over the dome to the lower right rim, and
             // closing the subpath draws the straight bottom edge.
             QPainterPath bell;
             bell.moveTo(0.16, 0.74);
             bell.cubicTo(0.26, 0.62, 0.24, 0.5, 0.26, 0.4);
             bell.cubicTo(0.3, 0.2, 0.7, 0.2, 0.74, 0.4);
             bell.cubicTo(0.76, 0.5, 0.74, 0.62, 0.84, 0.74);
             bell.closeSubpath();
             p.setPen(line(c, 0.08));
             p.setBrush(Qt::NoBrush);
             p.drawPath(bell);
             // The clapper sits below the rim; the next stroke is the stub on the crown.
             polyline(p, c, {{0.42, 0.86}, {0.58, 0.86}});
             polyline(p, c, {{0.5, 0.12}, {0.5, 0.18}});
         }},
        {QStringLiteral("plus"),
         [](QPainter &p, const QColor &c) {
             polyline(p, c, {{0.5, 0.16}, {0.5, 0.84}});
             polyline(p, c, {{0.16, 0.5}, {0.84, 0.5}});
         }},
        {QStringLiteral("scope"),
         [](QPainter &p, const QColor &c) {
             p.setPen(line(c, 0.08));
             p.setBrush(Qt::NoBrush);
             // The ring's stroke sits 0.18 from each edge, so each tick below, running from 0.04
             // to 0.24, crosses it.
             p.drawEllipse(QPointF(0.5, 0.5), 0.32, 0.32);
             p.drawEllipse(QPointF(0.5, 0.5), 0.06, 0.06);
             polyline(p, c, {{0.5, 0.04}, {0.5, 0.24}}, 0.08);
             polyline(p, c, {{0.5, 0.76}, {0.5, 0.96}}, 0.08);
             polyline(p, c, {{0.04, 0.5}, {0.24, 0.5}}, 0.08);
             polyline(p, c, {{0.76, 0.5}, {0.96, 0.5}}, 0.08);
         }},
        {QStringLiteral("dock.rectangle"),
         [](QPainter &p, const QColor &c) {
             p.setPen(line(c, 0.08));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(0.08, 0.16, 0.84, 0.68), 0.1, 0.1);
             // The bar along the lower edge of the rounded frame is the dock.
             polyline(p, c, {{0.24, 0.68}, {0.76, 0.68}}, 0.1);
         }},
    };
    return table;
}

} // namespace

// The point size is clamped to at least 1, so the size hint is never empty.
SymbolIcon::SymbolIcon(const QString &symbolName, int pointSize, QWidget *parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_pointSize(std::max(pointSize, 1))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A fixed policy holds the widget at its size hint in layouts.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SymbolIcon::~SymbolIcon() = default;

void SymbolIcon::setSymbolName(const QString &symbolName)
{
    // An unchanged name returns before the repaint and before the signal, so symbolNameChanged
    // fires only on a real change.
    if (m_symbolName == symbolName) {
        return;
    }
    m_symbolName = symbolName;
    update();
    Q_EMIT symbolNameChanged();
}

void SymbolIcon::setColor(const std::optional<QColor> &color)
{
    // Comparing optionals treats two empty values as equal and an empty value as different from
    // any colour. No signal is emitted for a colour change.
    if (m_color == color) {
        return;
    }
    m_color = color;
    update();
}

QSize SymbolIcon::sizeHint() const
{
    return QSize(m_pointSize, m_pointSize);
}

void SymbolIcon::paint(QPainter &painter, const QString &symbolName, const QRectF &box, const QColor &color)
{
    // An unknown name returns before the painter is saved and leaves the target untouched.
    const auto drawing = drawings().constFind(symbolName);
    if (drawing == drawings().cend()) {
        return;
    }
    // Save and restore keep this drawing's transform, render hint, pen and brush out of the
    // caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Translating first and then scaling maps unit coordinates into the box: in a box at (3, 0)
    // with side 14, the point (0.5, 0.5) lands at (10, 7). Pen widths scale with it.
    painter.scale(box.width(), box.height());
    (*drawing)(painter, color);
    painter.restore();
}

QPixmap SymbolIcon::pixmap(const QString &symbolName, int side, const QColor &color, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels (a side of 16 at ratio 2 gives 32 × 32), while the
    // ratio set next keeps painter coordinates at 16 logical units. It is filled transparent
    // first, because a new pixmap's contents are undefined; an unknown name leaves it fully
    // transparent.
    QPixmap picture(QSize(side, side) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(painter, symbolName, QRectF(0, 0, side, side), color);
    return picture;
}

void SymbolIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The side is the smallest of the point size, the width and the height, so the symbol shrinks
    // to fit a smaller widget and never grows past its point size.
    const qreal side = std::min<qreal>({qreal(m_pointSize), qreal(width()), qreal(height())});
    // Centred: a 20 × 14 widget at point size 14 gets the box (3, 0, 14, 14).
    const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    paint(painter, m_symbolName, box, m_color.value_or(palette().color(foregroundRole())));
}

} // namespace Corvane
