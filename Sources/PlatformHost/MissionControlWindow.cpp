/*
 * One frameless tool window per display draws Mission Control from the desktop's state.
 * followDesktop runs at construction and on every open, layout or screen change. It hides the
 * window when Mission Control is closed or its display is gone; otherwise it places the window
 * over its display and shows or repaints it. paintEvent builds a Scene through currentScene and
 * compares it with m_shownScene, the scene last painted over the whole window, drawing only when
 * they differ. draw paints from a Scene alone, and resizeEvent forgets the shown scene.
 */
#include "PlatformHost/MissionControlWindow.h"

#include "PlatformHost/Application.h"
#include "PlatformHost/Geometry.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace PlatformHost {

namespace {

QColor spaceColour(int index)
{
    // Six colours repeat by index: Space 7 takes colours.at(1).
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
    // winId creates the native window, so windowHandle has a window to mark.
    winId();
    Application::markHostWindow(windowHandle(), HostWindowLayer::MissionControl);
    // Each of the three signals leads to followDesktop, which decides between hiding, showing and
    // repainting.
    connect(&desktop, &SimulatedDesktop::missionControlOpenChanged, this, &MissionControlWindow::followDesktop);
    connect(&desktop, &SimulatedDesktop::missionControlLayoutChanged, this, &MissionControlWindow::followDesktop);
    connect(&desktop, &SimulatedDesktop::screensChanged, this, &MissionControlWindow::followDesktop);
    // The window takes on the desktop's state at once instead of waiting for the first signal.
    followDesktop();
}

void MissionControlWindow::followDesktop()
{
    const Scenario scenario = m_desktop.scenario();
    // A display index past the scenario's displays hides the window as if Mission Control were
    // closed.
    if (!m_desktop.isMissionControlOpen() || m_displayIndex >= scenario.displays.size()) {
        hide();
        return;
    }
    // Placed with the same flip and primaryTop as the layout, so layout frames minus the display's
    // origin fall inside the window.
    setGeometry(flipped(scenario.displays.at(m_displayIndex).frame, m_desktop.primaryTop()).toRect());
    if (!isVisible()) {
        // Shown, it is painted whole when the display server exposes it; the window stack puts it in its place.
        show();
        activateWindow();
        return;
    }
    // Already visible, it only schedules a paint, and paintEvent skips the drawing when the scene
    // is unchanged.
    update();
}

void MissionControlWindow::paintEvent(QPaintEvent *event)
{
    Scene scene = currentScene();
    QPainter painter(this);
    // The window keeps its pixels while it is hidden. Shown again with nothing changed, it has them already: only
    // painting into the window itself (not a grab) may rely on that, and only its last whole painting counts.
    QBackingStore *store = backingStore();
    QPoint offset;
    // True only when this paint goes into the window's own backing store, not into another device
    // such as a grab.
    const bool intoWindow = store && redirected(&offset) == store->paintDevice();
    // The pixels already show this scene, so nothing is drawn.
    if (intoWindow && m_shownScene == scene) {
        return;
    }
    draw(painter, scene);
    // Only a paint covering the whole window is remembered as shown; a paint elsewhere leaves
    // m_shownScene as it was.
    if (intoWindow && (QRegion(rect()) - event->region()).isEmpty()) {
        m_shownScene = std::move(scene);
    } else if (intoWindow) {
        // Part of the window shows this scene, the rest what it showed before.
        m_shownScene.reset();
    }
}

void MissionControlWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resized window's pixels are new.
    m_shownScene.reset();
}

MissionControlWindow::Scene MissionControlWindow::currentScene() const
{
    Scene scene;
    // Size, pixel ratio and font are part of the scene, so a change in any of them forces a
    // redraw.
    scene.size = size();
    scene.devicePixelRatio = devicePixelRatioF();
    scene.font = font();

    const Scenario scenario = m_desktop.scenario();
    // The layout includes the insertion preview, so the drawn thumbnails slide just as
    // MissionControlInput's hit tests expect.
    const MissionControlLayout layout = MissionControlLayout::compute(scenario, m_desktop.insertionPreview());
    // A display the layout lacks gives a scene with no parts, which draws only the backdrop.
    if (m_displayIndex >= layout.displays.size()) {
        return scene;
    }
    const MissionControlLayout::DisplayLayout &display = layout.displays.at(m_displayIndex);
    const HostDisplay &host = scenario.displays.at(m_displayIndex);
    // Layout frames are global; the window sits on the display.
    const QPointF origin = display.display.topLeft();
    // For a display at (1920, 0), a thumbnail at (2300, 24) is drawn at (380, 24).
    const auto local = [&origin](const QRectF &frame) { return frame.translated(-origin); };

    scene.spacesBar = local(display.spacesBar);
    for (const MissionControlLayout::Thumbnail &thumbnail : display.thumbnails) {
        const HostSpace &space = host.spaces.at(thumbnail.spaceIndex);
        const bool isDesktop = space.type == SpaceType::Desktop;
        // Desktops are labelled with their 1-based number, other Spaces with their title.
        scene.thumbnails.append({local(thumbnail.frame), spaceColour(thumbnail.spaceIndex),
                                 thumbnail.spaceIndex == host.currentSpace, isDesktop,
                                 isDesktop ? QString::number(thumbnail.spaceIndex + 1) : space.title});
    }
    // An empty add button stays empty in the scene, and draw skips it.
    if (!display.addButton.isEmpty()) {
        scene.addButton = local(display.addButton);
    }
    // The Dock is drawn only on its own display; its items take colours two places along the Space
    // colours and the first letter of their title.
    if (scenario.dock.display == m_displayIndex) {
        const DockLayout dock = DockLayout::compute(scenario);
        scene.dock = local(dock.strip);
        for (const DockLayout::Item &item : dock.items) {
            scene.dockItems.append({local(item.frame), spaceColour(item.index + 2), item.item.title.left(1)});
        }
    }
    if (host.currentSpace >= 0 && host.currentSpace < host.spaces.size()) {
        const QList<HostWindow> &windows = host.spaces.at(host.currentSpace).windows;
        for (const MissionControlLayout::WindowPreview &preview : display.windows) {
            // Titles are looked up by wid; a preview without a matching window gets an empty
            // title.
            const auto window = std::find_if(windows.cbegin(), windows.cend(),
                                             [&preview](const HostWindow &w) { return w.wid == preview.wid; });
            scene.windows.append({local(preview.frame), window != windows.cend() ? window->title : QString()});
        }
    }
    return scene;
}

void MissionControlWindow::draw(QPainter &painter, const Scene &scene)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole window is filled first, since the opaque-paint attribute leaves no background
    // behind it.
    painter.fillRect(QRect(QPoint(0, 0), scene.size), QColor(0x1c, 0x1d, 0x21));
    painter.fillRect(scene.spacesBar, QColor(0x2a, 0x2c, 0x31));
    QFont numberFont = scene.font;
    // Desktop numbers are drawn bold at 2.2 times the font size, while titles use the plain font
    // and wrap.
    numberFont.setPointSizeF(numberFont.pointSizeF() * 2.2);
    numberFont.setBold(true);
    for (const Scene::Thumbnail &thumbnail : scene.thumbnails) {
        QPainterPath path;
        path.addRoundedRect(thumbnail.frame, 6, 6);
        painter.fillPath(path, thumbnail.colour);
        if (thumbnail.isCurrent) {
            // The current Space gets a 3-pixel white outline.
            painter.setPen(QPen(Qt::white, 3));
            painter.drawPath(path);
        }
        painter.setPen(Qt::white);
        painter.setFont(thumbnail.isDesktop ? numberFont : scene.font);
        painter.drawText(thumbnail.frame, Qt::AlignCenter | Qt::TextWordWrap, thumbnail.text);
    }
    // Restores the plain font, which the last thumbnail may have left as the number font, before
    // the + is drawn.
    painter.setFont(scene.font);
    if (!scene.addButton.isEmpty()) {
        painter.setPen(QPen(QColor(255, 255, 255, 190), 2));
        painter.setBrush(QColor(255, 255, 255, 40));
        painter.drawEllipse(scene.addButton);
        painter.drawText(scene.addButton, Qt::AlignCenter, QStringLiteral("+"));
    }
    if (scene.dock) {
        painter.fillRect(*scene.dock, QColor(0x33, 0x35, 0x3b));
        for (const Scene::DockItem &item : scene.dockItems) {
            // The pen is cleared for each item, because the previous item's label left it white.
            painter.setPen(Qt::NoPen);
            painter.setBrush(item.colour);
            painter.drawRoundedRect(item.frame, 10, 10);
            painter.setPen(Qt::white);
            painter.drawText(item.frame, Qt::AlignCenter, item.text);
        }
    }
    for (const Scene::Window &window : scene.windows) {
        painter.setPen(QPen(QColor(0x9a, 0xa0, 0xa6), 1));
        painter.setBrush(QColor(0xe8, 0xea, 0xed));
        painter.drawRoundedRect(window.frame, 8, 8);
        painter.setPen(QColor(0x20, 0x21, 0x24));
        // Window titles sit top-centred, inset 8 pixels from the preview's edges.
        painter.drawText(window.frame.adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop, window.title);
    }
}

} // namespace PlatformHost
