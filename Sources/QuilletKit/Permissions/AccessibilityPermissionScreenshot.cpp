/*
 * Shows one image scaled to a fixed 340-pixel width inside an antialiased rounded frame or, when
 * there is no usable image, a wrapped placeholder sentence naming the product. setImage decides
 * which of the two is shown: it toggles the label, fixes or frees the widget's size, and asks for
 * a new layout and a repaint. sizeHint and paintEvent follow from whether an image is held. The
 * frame's outline is drawn in both cases.
 */
#include "QuilletKit/Permissions/AccessibilityPermissionScreenshot.h"

#include "QuilletKit/Platform/ProductIdentity.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace QuilletKit {

namespace {
constexpr int imageWidth = 340;
constexpr qreal cornerRadius = 8;
} // namespace

AccessibilityPermissionScreenshot::AccessibilityPermissionScreenshot(QWidget *parent)
    : QWidget(parent)
    , m_fallback(new QLabel(this))
{
    m_fallback->setTextFormat(Qt::PlainText);
    m_fallback->setWordWrap(true);
    m_fallback->setText(QStringLiteral("Open System Settings and turn on %1 in Accessibility.")
                            .arg(ProductIdentity::bundleDisplayName));
    QFont font = m_fallback->font();
    font.setPixelSize(12);
    m_fallback->setFont(font);
    m_fallback->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_fallback);
    setAccessibleName(QStringLiteral("%1 shown in System Settings Accessibility with its switch turned on")
                          .arg(ProductIdentity::bundleDisplayName));
    // Starts in the sentence state, so the size limits are open until a picture arrives.
    setImage(std::nullopt);
}

AccessibilityPermissionScreenshot::~AccessibilityPermissionScreenshot() = default;

void AccessibilityPermissionScreenshot::setImage(const std::optional<QImage> &image)
{
    // A picture without width has no height to scale to: show the sentence, with nothing to report.
    m_image = image && image->width() > 0 ? *image : QImage();
    m_fallback->setVisible(!showsImage());
    if (showsImage()) {
        // The height keeps the picture's aspect ratio at 340 wide: a 680 by 400 picture gives 200.
        const int height = qRound(imageWidth * qreal(m_image.height()) / qreal(m_image.width()));
        setFixedSize(imageWidth, height);
    } else {
        // Undoes the fixed size left by an earlier picture, so the sentence can lay out freely.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    updateGeometry();
    update();
}

QString AccessibilityPermissionScreenshot::fallbackText() const
{
    return m_fallback->text();
}

QSize AccessibilityPermissionScreenshot::sizeHint() const
{
    // With a picture the size is fixed to it.
    return showsImage() ? minimumSize() : QWidget::sizeHint();
}

QPainterPath AccessibilityPermissionScreenshot::frame() const
{
    QPainterPath path;
    // Inset by half a pixel so the one-pixel stroke lies inside the widget instead of being cut at
    // its edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    return path;
}

void AccessibilityPermissionScreenshot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPainterPath path = frame();
    if (showsImage()) {
        painter.save();
        painter.setClipPath(path);
        painter.drawImage(QRectF(rect()), m_image);
        painter.restore();
    }
    QColor stroke = palette().color(QPalette::PlaceholderText);
    stroke.setAlphaF(0.3f);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);
}

} // namespace QuilletKit
