#include "QuilletKit/SharedUI/DesktopColorSwatchTray.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace QuilletKit {

namespace {

constexpr int swatchSpacing = 4;
constexpr int trayInset = 8;
constexpr qreal swatchCornerRadius = 5;

QColor toColor(const DesktopPaletteColor &color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

// One swatch: the slot's colour in a rounded square with a faint white rim, and a bold white checkmark when
// its slot is the chosen one. "Checked" is the chosen state, which only the tray sets: a click selects through
// `onSelect` and leaves the state to the caller.
class SwatchButton : public QAbstractButton
{
public:
    SwatchButton(const DesktopPaletteSlot &slot, int size, QWidget *parent)
        : QAbstractButton(parent)
        , m_slot(slot)
    {
        setObjectName(QStringLiteral("desktop-color-") + slot.id);
        setAccessibleName(DesktopColorSwatchTray::tr("Select color %1").arg(slot.id));
        setCheckable(true);
        setFixedSize(size, size);
        setFocusPolicy(Qt::TabFocus);
    }

    const DesktopPaletteSlot &slot() const { return m_slot; }

protected:
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor rim = Qt::white;
        rim.setAlphaF(0.35f);
        painter.setPen(QPen(rim, 1.0));
        painter.setBrush(toColor(m_slot.color));
        painter.drawRoundedRect(square, swatchCornerRadius, swatchCornerRadius);

        if (!isChecked()) {
            return;
        }
        // A 10-point bold checkmark, centred.
        const QPointF centre = QRectF(rect()).center();
        QPainterPath check;
        check.moveTo(centre + QPointF(-4, 0.5));
        check.lineTo(centre + QPointF(-1.2, 3.3));
        check.lineTo(centre + QPointF(4, -3));
        painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    }

private:
    DesktopPaletteSlot m_slot;
};

} // namespace

DesktopColorSwatchTray::DesktopColorSwatchTray(const DesktopPalette &palette, const QString &selectedSlotID,
                                               int swatchSize, SelectHandler onSelect, QWidget *parent)
    : QWidget(parent)
    , m_palette(palette)
    , m_selectedSlotID(selectedSlotID)
    , m_swatchSize(std::max(swatchSize, 0))
    , m_onSelect(std::move(onSelect))
{
    setAttribute(Qt::WA_TranslucentBackground);
    rebuildSwatches();
    // Set while hidden, the size reaches resizeEvent only on show; place the row for it now.
    resize(sizeHint());
    placeSwatches();
}

DesktopColorSwatchTray::~DesktopColorSwatchTray() = default;

void DesktopColorSwatchTray::setDesktopPalette(const DesktopPalette &palette)
{
    if (m_palette == palette) {
        return;
    }
    m_palette = palette;
    rebuildSwatches();
    updateGeometry();
}

void DesktopColorSwatchTray::setSelectedSlotID(const QString &slotID)
{
    if (m_selectedSlotID == slotID) {
        return;
    }
    m_selectedSlotID = slotID;
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        button->setChecked(static_cast<SwatchButton *>(button)->slot().id == m_selectedSlotID);
    }
    Q_EMIT selectedSlotIDChanged();
}

QSize DesktopColorSwatchTray::rowSize() const
{
    const int count = int(m_buttons.size());
    const int width = count == 0 ? 0 : count * m_swatchSize + (count - 1) * swatchSpacing;
    return QSize(width, count == 0 ? 0 : m_swatchSize);
}

QSize DesktopColorSwatchTray::sizeHint() const
{
    return rowSize() + QSize(2 * trayInset, 2 * trayInset);
}

QSize DesktopColorSwatchTray::minimumSizeHint() const
{
    return sizeHint();
}

void DesktopColorSwatchTray::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule keeps its natural size, centred in a larger frame (the overlay's tray frame is 12 points wider);
    // the outline is stroked inside its edge: half a point in from its bounds.
    QRectF bounds(QPointF(), QSizeF(sizeHint().boundedTo(size())));
    bounds.moveCenter(QRectF(rect()).center());
    const QRectF capsule = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    QColor fill = Qt::black;
    fill.setAlphaF(0.72f);
    QColor outline = Qt::white;
    outline.setAlphaF(0.16f);
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, radius, radius);
}

void DesktopColorSwatchTray::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSwatches();
}

void DesktopColorSwatchTray::rebuildSwatches()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const DesktopPaletteSlot &slot : m_palette.slots) {
        auto *button = new SwatchButton(slot, m_swatchSize, this);
        button->setChecked(slot.id == m_selectedSlotID);
        connect(button, &QAbstractButton::clicked, this, [this, slot] {
            if (m_onSelect) {
                m_onSelect(slot);
            }
        });
        button->show();
        m_buttons.append(button);
    }
    placeSwatches();
}

void DesktopColorSwatchTray::placeSwatches()
{
    // The row is centred both ways, so a tray stretched to the overlay's 276 × 40 tray frame puts its swatches
    // exactly where the pointer tap expects them.
    const QSize row = rowSize();
    const int left = (width() - row.width()) / 2;
    const int top = (height() - m_swatchSize) / 2;
    for (qsizetype index = 0; index < m_buttons.size(); ++index) {
        m_buttons.at(index)->move(left + int(index) * (m_swatchSize + swatchSpacing), top);
    }
}

} // namespace QuilletKit
