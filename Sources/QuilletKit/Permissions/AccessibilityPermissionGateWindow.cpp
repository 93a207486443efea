/*
 * Puts the gate view in a frameless, always-on-top top-level window whose size follows the view.
 * The window is fixed at the view's width and at the height the view reports, and it refits on
 * each contentChanged. Close events from the window system are refused, while close() called from
 * code still closes it. A left press first offers the move to the window system; when that is
 * refused, the press offset is kept and later moves with the left button held place the window
 * under the pointer.
 */
#include "QuilletKit/Permissions/AccessibilityPermissionGateWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace QuilletKit {

AccessibilityPermissionGateWindow::AccessibilityPermissionGateWindow(
    AccessibilityGateViewState &viewState, std::function<void()> openSettings, std::function<void()> quit,
    AccessibilityPermissionGateView::ScreenshotSource screenshot, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_view(new AccessibilityPermissionGateView(viewState, std::move(openSettings), std::move(quit),
                                                 std::move(screenshot), this))
{
    setWindowTitle(QStringLiteral("Accessibility Permission Required"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &AccessibilityPermissionGateView::contentChanged, this,
            &AccessibilityPermissionGateWindow::fitToContent);
    // Sized once here so the window has its height before it is first shown; later changes arrive
    // through the connection above.
    fitToContent();
}

AccessibilityPermissionGateWindow::~AccessibilityPermissionGateWindow() = default;

void AccessibilityPermissionGateWindow::fitToContent()
{
    setFixedSize(AccessibilityPermissionGateView::width, m_view->contentHeight());
}

void AccessibilityPermissionGateWindow::centerOnScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // Uses the frame geometry and the screen's available area, so the whole window, frame
    // included, is centred in the space the system leaves free.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void AccessibilityPermissionGateWindow::closeEvent(QCloseEvent *event)
{
    // The user cannot close the window; it goes away by itself once access is granted.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void AccessibilityPermissionGateWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window manager moves the window where it can; elsewhere the window follows the pointer itself.
    if (windowHandle() && windowHandle()->startSystemMove()) {
        return;
    }
    // Kept as the pointer minus the window's corner, so the window holds its place under the
    // pointer while dragged.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void AccessibilityPermissionGateWindow::mouseMoveEvent(QMouseEvent *event)
{
    // The offset exists only when the system move was refused; a move without the left button
    // drops it and ends the drag.
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
        return;
    }
    m_dragOffset.reset();
    QWidget::mouseMoveEvent(event);
}

} // namespace QuilletKit
