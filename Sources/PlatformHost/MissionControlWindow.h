#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <optional>

class QPainter;

namespace PlatformHost {

class SimulatedDesktop;

// The stand-in Mission Control as a person sees it on one display, while it is open: a dark backdrop, one thumbnail
// per Space at the frames its accessibility tree reports (with the Space's number, or a full-screen Space's title),
// the add button, the current Space's windows and, on its display, the Dock. It only draws: a person's clicks and keys
// on it reach Mission Control through the host's event stream (HardwareInput), like everyone else's. It stays below our
// overlay panels, which stand on top of every window. Shown again with nothing changed, it keeps the pixels it had,
// so that an opening costs no drawing.
class MissionControlWindow : public QWidget
{
    Q_OBJECT

public:
    MissionControlWindow(SimulatedDesktop &desktop, int displayIndex, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Everything one paint shows, in window coordinates: equal scenes give equal pictures.
    struct Scene
    {
        struct Thumbnail
        {
            QRectF frame;
            QColor colour;
            bool isCurrent = false;
            bool isDesktop = true;
            QString text;
            friend bool operator==(const Thumbnail &, const Thumbnail &) = default;
        };
        struct DockItem
        {
            QRectF frame;
            QColor colour;
            QString text;
            friend bool operator==(const DockItem &, const DockItem &) = default;
        };
        struct Window
        {
            QRectF frame;
            QString title;
            friend bool operator==(const Window &, const Window &) = default;
        };

        QSize size;
        qreal devicePixelRatio = 1;
        QFont font;
        QRectF spacesBar;
        QList<Thumbnail> thumbnails;
        QRectF addButton;
        std::optional<QRectF> dock;
        QList<DockItem> dockItems;
        QList<Window> windows;
        friend bool operator==(const Scene &, const Scene &) = default;
    };

    void followDesktop();
    Scene currentScene() const;
    static void draw(QPainter &painter, const Scene &scene);

    SimulatedDesktop &m_desktop;
    int m_displayIndex = 0;
    // What the window's own pixels show, when they show a whole scene.
    std::optional<Scene> m_shownScene;
};

} // namespace PlatformHost
