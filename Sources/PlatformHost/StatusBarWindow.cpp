/*
 * Draws the status bar as a frameless, always-on-top tool window that follows the bar. Every
 * changed signal re-reads the bar's frame to move, show or hide the window and repaint it. Every
 * pointer move over the bar shows or hides the hovered item's tool tip. The window never handles
 * clicks itself.
 */
#include "PlatformHost/StatusBarWindow.h"

#include "PlatformHost/Application.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QPainter>
#include <QTextDocument>
#include <QToolTip>
#include <QWindow>

namespace PlatformHost {

StatusBarWindow::StatusBarWindow(SimulatedDesktop &desktop, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("Menu bar"));
    setObjectName(QStringLiteral("desktopHostMenuBar"));
    // Forces the native window, so windowHandle is not null when it is marked as a host window.
    winId();
    Application::markHostWindow(windowHandle(), HostWindowLayer::MenuBar);
    connect(&desktop.statusBar(), &StatusBar::changed, this, &StatusBarWindow::followBar);
    connect(&desktop.statusBar(), &StatusBar::pointerMoved, this, &StatusBarWindow::showToolTip);
    followBar();
}

void StatusBarWindow::followBar()
{
    const QRect frame = m_desktop.statusBar().frame().toRect();
    // A bar with no height, or with no displays, hides the window instead of sizing it to nothing.
    if (frame.isEmpty()) {
        hide();
        return;
    }
    setGeometry(frame);
    if (!isVisible()) {
        show();
    }
    update();
}

void StatusBarWindow::showToolTip(const QPointF &location)
{
    const StatusItem *item = m_desktop.statusBar().itemAt(location);
    if (!item || !item->button() || item->button()->toolTip().isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(location.toPoint(), Qt::convertFromPlainText(item->button()->toolTip(), Qt::WhiteSpaceNoWrap),
                       this);
}

void StatusBarWindow::leaveEvent(QEvent *)
{
    QToolTip::hideText();
}

void StatusBarWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xec, 0xec, 0xee));
    painter.setPen(QColor(0xc8, 0xc8, 0xcc));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());

    const StatusBar &bar = m_desktop.statusBar();
    // Item frames are global, so they are shifted by the bar's origin into window coordinates. A
    // 16 by 16 image in a 30 by 24 item at the window's origin is drawn at (7, 4).
    const QPointF origin = bar.frame().topLeft();
    for (const StatusItem *item : bar.items()) {
        if (!item->button() || item->button()->image().isNull()) {
            continue;
        }
        const QImage &image = item->button()->image();
        const QRectF frame = bar.itemFrame(item).translated(-origin);
        const QSizeF size = image.deviceIndependentSize();
        painter.drawImage(QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size), image);
    }
}

} // namespace PlatformHost
