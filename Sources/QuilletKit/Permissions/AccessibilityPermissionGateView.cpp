/*
 * Builds the permission window's content as two stacked pages in one vertical layout: the request
 * and the granted confirmation. Exactly one page is visible, and the choice follows
 * AccessibilityGateViewState through grantedChanged. A page switch first grabs the view's current
 * look and fades that picture out over the new page. The request page reads its screenshot again
 * each time it is shown. Every content change forces all nested layouts to recompute before
 * contentChanged is emitted, so the window can size itself at once.
 */
#include "QuilletKit/Permissions/AccessibilityPermissionGateView.h"

#include "QuilletKit/Permissions/AccessibilityGateSymbol.h"
#include "QuilletKit/Permissions/AccessibilityGateViewState.h"
#include "QuilletKit/Permissions/AccessibilityPermissionGateAssets.h"
#include "QuilletKit/Permissions/AccessibilityPermissionGrantedView.h"
#include "QuilletKit/Permissions/AccessibilityPermissionScreenshot.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace QuilletKit {

namespace {

QLabel *textLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so any markup characters in the text appear as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

// The number of a step on a filled circle in the accent colour.
class StepBadge : public QWidget
{
public:
    StepBadge(int number, QWidget *parent)
        : QWidget(parent)
        , m_number(number)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The circle is filled with the palette's highlight colour, the same accent used by the
        // symbol and the request button.
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawEllipse(QRectF(rect()));
        QFont font = this->font();
        font.setPixelSize(12);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// A picture of the page that just left, fading out over the page that replaced it.
class FadingSnapshot : public QWidget
{
public:
    FadingSnapshot(const QPixmap &pixmap, QWidget *parent)
        : QWidget(parent)
        , m_pixmap(pixmap)
    {
        // Clicks pass through to the new page while the picture fades.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Sized in device-independent pixels, so a grab taken on a high-density screen covers the
        // same area as the view.
        setGeometry(QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()));
    }

    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPixmap m_pixmap;
    qreal m_opacity = 1;
};

} // namespace

// An empty screenshot source falls back to reading the bundled screenshot anew on each call.
AccessibilityPermissionGateView::AccessibilityPermissionGateView(AccessibilityGateViewState &viewState,
                                                                 std::function<void()> openSettings,
                                                                 std::function<void()> quit,
                                                                 ScreenshotSource screenshot, QWidget *parent)
    : QWidget(parent)
    , m_viewState(&viewState)
    , m_openSettings(std::move(openSettings))
    , m_quit(std::move(quit))
    , m_screenshotSource(screenshot ? std::move(screenshot)
                                    : [] { return AccessibilityPermissionGateAssets::screenshot(); })
{
    setFixedWidth(width);
    setAutoFillBackground(true);
    m_requestPage = requestContent();
    m_grantedPage = new AccessibilityPermissionGrantedView(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_requestPage);
    layout->addWidget(m_grantedPage);
    connect(&viewState, &AccessibilityGateViewState::grantedChanged, this,
            &AccessibilityPermissionGateView::showCurrentPage);
    // Initial visibility follows the current state directly, with no cross-fade, because no page
    // was shown before.
    m_requestPage->setVisible(!viewState.isGranted());
    m_grantedPage->setVisible(viewState.isGranted());
}

AccessibilityPermissionGateView::~AccessibilityPermissionGateView() = default;

QWidget *AccessibilityPermissionGateView::requestContent()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(18);

    layout->addWidget(new AccessibilityGateSymbol(AccessibilityGateSymbol::Shape::shield, 52,
                                                  palette().color(QPalette::Highlight), page),
                      0, Qt::AlignHCenter);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(6);
    QLabel *title = textLabel(QStringLiteral("One quick step to get started"), 20, page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignHCenter);
    QLabel *purpose = textLabel(
        QStringLiteral("To read Mission Control and rename your desktops, Accessibility access needs to be turned on."),
        13, page);
    purpose->setAlignment(Qt::AlignHCenter);
    purpose->setForegroundRole(QPalette::PlaceholderText);
    heading->addWidget(title);
    heading->addWidget(purpose);
    layout->addLayout(heading);

    m_openSettingsButton = new QPushButton(QStringLiteral("Open System Settings"), page);
    m_openSettingsButton->setMinimumHeight(32);
    const QColor accent = palette().color(QPalette::Highlight);
    // The pressed colour is the accent darkened by a factor of 1.2. Both colours are written into
    // the style sheet when the page is built, so a later palette change does not recolour the
    // button.
    m_openSettingsButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 6px;"
                       " padding: 6px 14px; font-size: 13px; }"
                       " QPushButton:pressed { background-color: %2; }")
            .arg(accent.name(), accent.darker(120).name()));
    connect(m_openSettingsButton, &QPushButton::clicked, this, [this] { m_openSettings(); });

    auto *switchStep = new QWidget(page);
    auto *switchLayout = new QVBoxLayout(switchStep);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    switchLayout->setSpacing(8);
    switchLayout->addWidget(
        textLabel(QStringLiteral("Switch on \u201C%1\u201D:").arg(ProductIdentity::bundleDisplayName), 13, switchStep));
    m_screenshot = new AccessibilityPermissionScreenshot(switchStep);
    switchLayout->addWidget(m_screenshot);

    auto *steps = new QVBoxLayout;
    steps->setSpacing(16);
    steps->addWidget(stepRow(1, m_openSettingsButton));
    steps->addWidget(stepRow(2, switchStep));
    layout->addLayout(steps);

    m_quitButton = new QPushButton(QStringLiteral("Quit"), page);
    m_quitButton->setFlat(true);
    m_quitButton->setForegroundRole(QPalette::PlaceholderText);
    connect(m_quitButton, &QPushButton::clicked, this, [this] { m_quit(); });
    layout->addWidget(m_quitButton, 0, Qt::AlignHCenter);
    return page;
}

QWidget *AccessibilityPermissionGateView::stepRow(int number, QWidget *content)
{
    // The row is parented where the content was and then takes the content as its child; for step
    // 1 the button moves from the page into the row beside badge 1.
    auto *row = new QWidget(content->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new StepBadge(number, row), 0, Qt::AlignTop);
    content->setParent(row);
    layout->addWidget(content, 1);
    return row;
}

bool AccessibilityPermissionGateView::showsRequest() const
{
    // Uses isHidden rather than isVisible, so the answer reflects the page's own flag even while
    // the window is hidden.
    return !m_requestPage->isHidden();
}

bool AccessibilityPermissionGateView::showsConfirmation() const
{
    return !m_grantedPage->isHidden();
}

int AccessibilityPermissionGateView::contentHeight() const
{
    // With height-for-width layouts the height is asked at the fixed width, so word-wrapped labels
    // count with their final line breaks.
    return hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
}

void AccessibilityPermissionGateView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each new showing of the request page reads the screenshot again; the confirmation page has
    // no picture.
    if (showsRequest()) {
        reloadScreenshot();
    }
}

void AccessibilityPermissionGateView::showCurrentPage()
{
    if (!m_viewState) {
        return;
    }
    const bool granted = m_viewState->isGranted();
    // Nothing happens when the visible page already matches the state, so repeated signals start
    // no fade.
    if (showsConfirmation() == granted) {
        return;
    }
    // Grabbed before the pages switch. A hidden view has nothing on screen to fade, so it gets a
    // null pixmap and no cross-fade.
    const QPixmap outgoing = isVisible() ? grab() : QPixmap();
    m_requestPage->setVisible(!granted);
    m_grantedPage->setVisible(granted);
    // A page that changes while the window is away is drawn, and its picture read, when the window returns.
    if (!granted && isVisible()) {
        // reloadScreenshot also ends in contentDidChange, so both branches report the change once.
        reloadScreenshot();
    } else {
        contentDidChange();
    }
    if (!outgoing.isNull()) {
        crossFadeFrom(outgoing);
    }
}

void AccessibilityPermissionGateView::crossFadeFrom(const QPixmap &outgoing)
{
    auto *snapshot = new FadingSnapshot(outgoing, this);
    snapshot->show();
    snapshot->raise();
    // The animation is a child of the snapshot, so deleting the snapshot when the animation
    // finishes removes the animation too; the fade runs 250 ms from opacity 1 to 0, easing in and
    // out.
    auto *fade = new QVariantAnimation(snapshot);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(250);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QVariantAnimation::valueChanged, snapshot,
            [snapshot](const QVariant &value) { snapshot->setOpacity(value.toReal()); });
    connect(fade, &QVariantAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
}

void AccessibilityPermissionGateView::reloadScreenshot()
{
    // The picture is read from the source on every call and is not cached here.
    m_screenshot->setImage(m_screenshotSource());
    contentDidChange();
}

void AccessibilityPermissionGateView::contentDidChange()
{
    // Layouts settle one nesting level per event-loop turn; the window sizes itself to the content right away, so
    // every level is told now.
    for (QWidget *widget : findChildren<QWidget *>()) {
        widget->updateGeometry();
    }
    for (QLayout *layout : findChildren<QLayout *>()) {
        layout->invalidate();
    }
    // Emitted after all geometry has been invalidated, so a listener that resizes the window reads
    // the new size.
    Q_EMIT contentChanged();
}

} // namespace QuilletKit
