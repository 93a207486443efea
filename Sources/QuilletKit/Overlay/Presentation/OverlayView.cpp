/*
 * Decides which one child widget an overlay panel shows and keeps it in step with new content. The
 * constructor and setContent store the content and call rebuild, and so does any change of the
 * coordinator's message. rebuild picks the kind of body. It makes a new widget only when the kind
 * changes; otherwise it pushes the content into the widget it already has. placeBody then
 * positions the widget, after every rebuild and every resize.
 */
#include "QuilletKit/Overlay/Presentation/OverlayView.h"

#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/Presentation/DesktopOverlayPanelStack.h"
#include "QuilletKit/Overlay/Presentation/DesktopOverlayRow.h"
#include "QuilletKit/Overlay/Presentation/PermissionUnavailableOverlay.h"

namespace QuilletKit {

OverlayView::OverlayView(OverlayCoordinator &coordinator, Concurrency::Scheduler &scheduler,
                         std::optional<QList<OverlayDesktopLayout>> layouts, std::optional<QString> unavailableMessage,
                         QWidget *parent)
    : QWidget(parent)
    , m_coordinator(&coordinator)
    , m_scheduler(scheduler)
    , m_layouts(std::move(layouts))
    , m_unavailableMessage(std::move(unavailableMessage))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The coordinator's message can appear or go between presenter passes, and rebuild switches
    // the body without waiting for fresh content.
    connect(&coordinator, &OverlayCoordinator::unavailableMessageChanged, this, &OverlayView::rebuild);
    rebuild();
}

OverlayView::~OverlayView() = default;

void OverlayView::setContent(const std::optional<QList<OverlayDesktopLayout>> &layouts,
                             const std::optional<QString> &unavailableMessage)
{
    // A steady pass hands the same content again: nothing to do.
    if (m_unavailableMessage == unavailableMessage && m_layouts == layouts) {
        return;
    }
    m_layouts = layouts;
    m_unavailableMessage = unavailableMessage;
    rebuild();
}

void OverlayView::rebuild()
{
    // m_coordinator is a QPointer. Once the coordinator is gone, no body is made or updated, and
    // the last one stays as it is.
    if (!m_coordinator) {
        return;
    }
    // The view's own message takes precedence; the coordinator's is only the fallback.
    const std::optional<QString> message =
        m_unavailableMessage ? m_unavailableMessage : m_coordinator->unavailableMessage();
    const QList<OverlayDesktopLayout> layouts = m_layouts.value_or(QList<OverlayDesktopLayout>());
    // No message and one layout gives row. No message and two layouts gives stack. No layouts, or
    // nullopt, gives an empty stack.
    const Body body = message ? Body::message : layouts.size() == 1 ? Body::row : Body::stack;

    // m_body starts as stack, but m_bodyWidget starts null, so the first rebuild always makes a
    // widget.
    if (body != m_body || !m_bodyWidget) {
        if (m_bodyWidget) {
            // The old body may be the sender of the very signal that led here.
            m_bodyWidget->hide();
            m_bodyWidget->deleteLater();
        }
        m_body = body;
        switch (body) {
        case Body::message:
            m_bodyWidget = new PermissionUnavailableOverlay(*message, *m_coordinator, this);
            break;
        case Body::row:
            m_bodyWidget = new DesktopOverlayRow(layouts.first(), *m_coordinator, m_scheduler, this);
            break;
        case Body::stack:
            m_bodyWidget = new DesktopOverlayPanelStack(layouts, *m_coordinator, m_scheduler, this);
            break;
        }
        m_bodyWidget->show();
    } else {
        // The kind is unchanged, so the existing widget keeps its focus and pending work. Each
        // static_cast is sound because m_body records which type was made.
        switch (body) {
        case Body::message:
            static_cast<PermissionUnavailableOverlay *>(m_bodyWidget)->setMessage(*message);
            break;
        case Body::row:
            static_cast<DesktopOverlayRow *>(m_bodyWidget)->setDesktopLayout(layouts.first());
            break;
        case Body::stack:
            static_cast<DesktopOverlayPanelStack *>(m_bodyWidget)->setDesktopLayouts(layouts);
            break;
        }
    }
    placeBody();
}

void OverlayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps message and stack bodies covering the whole view when the panel is resized.
    placeBody();
}

void OverlayView::placeBody()
{
    if (!m_bodyWidget) {
        return;
    }
    // A label is exactly its panel's size, at the top-left corner; the other bodies take the whole view.
    if (m_body == Body::row) {
        m_bodyWidget->move(0, 0);
    } else {
        m_bodyWidget->setGeometry(rect());
    }
}

} // namespace QuilletKit
