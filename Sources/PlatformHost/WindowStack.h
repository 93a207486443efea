#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QWindow>

#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// The window server's one front-to-back order of everything on the screen: our windows, by level and then by the
// order they came forward, and what the host shows itself at levels of its own (see WindowLevels.h): the menu bar,
// Mission Control while it is open, the Dock, and the host's control strip. Input is routed by it, hit tests follow
// it and, on a display server, the process's windows are stacked by it, so that what is drawn on top is what takes
// the click.
//
// A window that is shown or raised comes forward. The stacking follows on the next turn of the event loop, once for
// everything that changed in this one, and moves only the windows that are out of place.
class WindowStack : public QObject
{
    Q_OBJECT

public:
    enum class Layer {
        OurWindow,
        HostControls,
        Dock,
        MissionControl,
        MenuBar,
    };

    struct Entry
    {
        Layer layer = Layer::OurWindow;
        int level = 0;
        // Ours or the host controls'; none for what the host stands for without a window of its own.
        QWindow *window = nullptr;
        // Where the Dock's strip or the menu bar lies (global coordinates).
        QRectF area;
    };

    explicit WindowStack(SimulatedDesktop &desktop);
    ~WindowStack() override;

    QList<Entry> frontToBack() const;
    // The level a window of the process stands at: ours as Application::levelOf says, the host's at its layer's.
    int levelOf(const QWindow *window) const;
    // The frontmost entry that takes the pointer at `point` (global coordinates); none where nothing does.
    std::optional<Entry> entryAt(const QPointF &point) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cameForward(QWindow *window);
    void restackSoon();
    void restack();
    // The process's visible windows, back to front, as they should be stacked.
    QList<QWindow *> windowsBackToFront() const;

    SimulatedDesktop &m_desktop;
    bool m_restackPending = false;
    // Back to front, as the last restacking left them.
    QList<QPointer<QWindow>> m_stacked;
    // Shown or raised since: the display server has put them somewhere of its own choosing.
    QSet<const QWindow *> m_moved;
};

} // namespace PlatformHost
