#include "PlatformHost/MissionControlWindow.h"

#include "PlatformHost/Application.h"
#include "PlatformHost/Geometry.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace PlatformHost {

namespace {

QColor spaceColour(int index)
{
    static const QList<QColor> colours{QColor(0x3b, 0x5b, 0x8c), QColor(0x4f, 0x7a, 0x5a), QColor(0x8c, 0x5b, 0x3b),
                                       QColor(0x6d, 0x4f, 0x8a), QColor(0x3b, 0x7d, 0x84), QColor(0x8a, 0x4f, 0x63)};
    return colours.at(index % colours.size());
}

} // namespace

MissionControlWindow::MissionControlWindow(SimulatedDesktop &desktop, int displayIndex, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool)
    , m_desktop(desktop)
    , m_displayIndex(displayIndex)
{
    setWindowTitle(QStringLiteral("Mission Control"));
    // The paint event covers the whole window: a background fill first would only double the work.
    setAttribute(Qt::WA_OpaquePaintEvent);
    winId();
    Application::markHostWindow(windowHandle());
    connect(&desktop, &SimulatedDesktop::missionControlOpenChanged, this, &MissionControlWindow::followDesktop);
    connect(&desktop, &SimulatedDesktop::missionControlLayoutChanged, this, &MissionControlWindow::followDesktop);
    connect(&desktop, &SimulatedDesktop::screensChanged, this, &MissionControlWindow::followDesktop);
    followDesktop();
}

void MissionControlWindow::followDesktop()
{
    const Scenario scenario = m_desktop.scenario();
    if (!m_desktop.isMissionControlOpen() || m_displayIndex >= scenario.displays.size()) {
        hide();
        return;
    }
    setGeometry(flipped(scenario.displays.at(m_displayIndex).frame, m_desktop.primaryTop()).toRect());
    if (!isVisible()) {
        // Shown, it is painted whole when the display server exposes it.
        show();
        raise();
        activateWindow();
        return;
    }
    update();
}

void MissionControlWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0x1c, 0x1d, 0x21));

    const Scenario scenario = m_desktop.scenario();
    const MissionControlLayout layout = MissionControlLayout::compute(scenario, m_desktop.insertionPreview());
    if (m_displayIndex >= layout.displays.size()) {
        return;
    }
    const MissionControlLayout::DisplayLayout &display = layout.displays.at(m_displayIndex);
    const HostDisplay &host = scenario.displays.at(m_displayIndex);
    // Layout frames are global; the window sits on the display.
    const QPointF origin = display.display.topLeft();
    const auto local = [&origin](const QRectF &frame) { return frame.translated(-origin); };

    painter.fillRect(local(display.spacesBar), QColor(0x2a, 0x2c, 0x31));
    QFont numberFont = font();
    numberFont.setPointSizeF(numberFont.pointSizeF() * 2.2);
    numberFont.setBold(true);
    for (const MissionControlLayout::Thumbnail &thumbnail : display.thumbnails) {
        const HostSpace &space = host.spaces.at(thumbnail.spaceIndex);
        const QRectF frame = local(thumbnail.frame);
        QPainterPath path;
        path.addRoundedRect(frame, 6, 6);
        painter.fillPath(path, spaceColour(thumbnail.spaceIndex));
        if (thumbnail.spaceIndex == host.currentSpace) {
            painter.setPen(QPen(Qt::white, 3));
            painter.drawPath(path);
        }
        painter.setPen(Qt::white);
        const bool isDesktop = space.type == SpaceType::Desktop;
        painter.setFont(isDesktop ? numberFont : font());
        painter.drawText(frame, Qt::AlignCenter | Qt::TextWordWrap,
                         isDesktop ? QString::number(thumbnail.spaceIndex + 1) : space.title);
    }
    painter.setFont(font());
    if (!display.addButton.isEmpty()) {
        const QRectF add = local(display.addButton);
        painter.setPen(QPen(QColor(255, 255, 255, 190), 2));
        painter.setBrush(QColor(255, 255, 255, 40));
        painter.drawEllipse(add);
        painter.drawText(add, Qt::AlignCenter, QStringLiteral("+"));
    }
    if (scenario.dock.display == m_displayIndex) {
        const DockLayout dock = DockLayout::compute(scenario);
        painter.fillRect(local(dock.strip), QColor(0x33, 0x35, 0x3b));
        for (const DockLayout::Item &item : dock.items) {
            const QRectF frame = local(item.frame);
            painter.setPen(Qt::NoPen);
            painter.setBrush(spaceColour(item.index + 2));
            painter.drawRoundedRect(frame, 10, 10);
            painter.setPen(Qt::white);
            painter.drawText(frame, Qt::AlignCenter, item.item.title.left(1));
        }
    }
    if (host.currentSpace >= 0 && host.currentSpace < host.spaces.size()) {
        const QList<HostWindow> &windows = host.spaces.at(host.currentSpace).windows;
        for (const MissionControlLayout::WindowPreview &preview : display.windows) {
            const QRectF frame = local(preview.frame);
            painter.setPen(QPen(QColor(0x9a, 0xa0, 0xa6), 1));
            painter.setBrush(QColor(0xe8, 0xea, 0xed));
            painter.drawRoundedRect(frame, 8, 8);
            const auto window = std::find_if(windows.cbegin(), windows.cend(),
                                             [&preview](const HostWindow &w) { return w.wid == preview.wid; });
            painter.setPen(QColor(0x20, 0x21, 0x24));
            painter.drawText(frame.adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop,
                             window != windows.cend() ? window->title : QString());
        }
    }
}

} // namespace PlatformHost
