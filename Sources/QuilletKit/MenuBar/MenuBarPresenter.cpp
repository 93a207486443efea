#include "QuilletKit/MenuBar/MenuBarPresenter.h"

#include "QuilletKit/Platform/ProductIdentity.h"

#include "Concurrency/Scheduler.h"

#include <QLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace QuilletKit {

namespace {

// A pop-up window closes on a press outside it. That press must end there: replayed to what lies under it, a press
// on the status item would open the popover again. The toolkit forgets the request after each press, so it is made
// again at every press that closes.
class Popover : public QWidget
{
public:
    Popover()
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
    {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!rect().contains(event->position().toPoint())) {
            setAttribute(Qt::WA_NoMouseReplay);
        }
        QWidget::mousePressEvent(event);
    }
};

// Lays a widget tree out again from the innermost layouts outwards. What changed while the popover was closed left
// the layouts of its hidden widgets waiting for a request that hidden widgets never act on, so the popover would open
// at its old size.
void relayout(QWidget *widget)
{
    for (QObject *child : widget->children()) {
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow()) {
            relayout(static_cast<QWidget *>(child));
        }
    }
    if (QLayout *layout = widget->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

} // namespace

MenuBarPresenter::MenuBarPresenter(std::shared_ptr<StatusBarAPI> statusBar, Concurrency::Scheduler &scheduler,
                                   QObject *parent)
    : QObject(parent)
    , m_statusBar(std::move(statusBar))
    , m_scheduler(scheduler)
    , m_boundary(QStringLiteral("MenuBarPresenter"))
    , m_popover(std::make_unique<Popover>())
{
    m_popover->setObjectName(QStringLiteral("menuBarPopover"));
    m_popover->setWindowTitle(ProductIdentity::menuBarTitle);
    auto *layout = new QVBoxLayout(m_popover.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The popover takes the size its view asks for, also when the view grows or shrinks while it is open.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

MenuBarPresenter::~MenuBarPresenter()
{
    stop();
}

void MenuBarPresenter::start(const MenuBarViewFactory &makeContent, const CurrentDesktopMenuBarLabel &label)
{
    if (m_statusItem) {
        return;
    }
    m_statusItem = m_statusBar->addVariableLengthItem();
    m_label = label;
    if (!m_statusBar->hasButton(*m_statusItem)) {
        // The item stays, inert; a later start changes nothing either.
        m_boundary.report(QStringLiteral("Status item has no button"));
        return;
    }
    m_statusBar->setButtonAction(*m_statusItem, [presenter = QPointer(this)] {
        if (presenter) {
            presenter->toggle();
        }
    });
    m_statusBar->setButtonAccessibilityLabel(*m_statusItem, ProductIdentity::menuBarTitle);
    if (makeContent) {
        std::unique_ptr<QWidget> content = makeContent();
        m_content = content.get();
        m_popover->layout()->addWidget(content.release());
    }
    updateLabel();
}

void MenuBarPresenter::stop()
{
    m_popover->close();
    delete m_content.data();
    if (m_statusItem) {
        m_statusBar->removeItem(*m_statusItem);
        m_statusItem.reset();
    }
    m_label.reset();
    m_labelObservation.disarm();
}

void MenuBarPresenter::show()
{
    if (!m_statusItem) {
        return;
    }
    const std::optional<StatusButtonGeometry> geometry = m_statusBar->buttonGeometry(*m_statusItem);
    if (!geometry) {
        return;
    }
    m_statusBar->activateApplication();
    relayout(m_popover.get());
    place(*geometry);
    m_popover->show();
    if (QWindow *window = m_popover->windowHandle()) {
        window->setTitle(ProductIdentity::menuBarTitle);
        m_statusBar->makeKeyWindow(window);
        m_popover->activateWindow();
    }
}

void MenuBarPresenter::toggle()
{
    if (isPopoverShown()) {
        m_popover->close();
        return;
    }
    show();
}

bool MenuBarPresenter::isPopoverShown() const
{
    return m_popover->isVisible();
}

void MenuBarPresenter::updateLabel()
{
    if (!m_label || !m_statusItem || !m_statusBar->hasButton(*m_statusItem)) {
        return;
    }
    ObservationTracking tracking;
    const MenuBarStatusImage image = m_label->statusImage(&tracking);
    m_statusBar->setButtonImage(*m_statusItem, image.image);
    m_statusBar->setButtonToolTip(*m_statusItem, image.accessibilityDescription);
    // Once, at the first change of anything the label read: several changes before the redraw runs make one.
    m_labelObservation = tracking.notifyOnce(this, [this] {
        m_scheduler.post([presenter = QPointer(this)] {
            if (presenter) {
                presenter->updateLabel();
            }
        });
    });
}

void MenuBarPresenter::place(const StatusButtonGeometry &geometry)
{
    const QSizeF size = m_popover->size();
    const QRectF screen = geometry.screen;
    qreal x = geometry.button.center().x() - size.width() / 2;
    qreal y = geometry.button.bottom();
    if (!screen.isEmpty()) {
        x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() - size.width()));
        y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() - size.height()));
    }
    m_popover->move(QPointF(x, y).toPoint());
}

} // namespace QuilletKit
