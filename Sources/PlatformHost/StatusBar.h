#pragma once

#include "PlatformHost/Event.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace PlatformHost {

class SimulatedDesktop;

// What the menu bar shows for one status item and what a click on it calls. Plain data of its item; main thread.
class StatusBarButton
{
public:
    using Action = std::function<void()>;

    // Drawn at its device-independent size, centred in the item; a variable-length item is as wide as it.
    const QImage &image() const { return m_image; }
    // Plain text, never read as markup.
    const QString &toolTip() const { return m_toolTip; }
    const QString &accessibilityLabel() const { return m_accessibilityLabel; }

private:
    friend class StatusBar;

    QImage m_image;
    QString m_toolTip;
    QString m_accessibilityLabel;
    Action m_action;
};

// One item of the menu bar. It has a button unless the scenario says items come without one.
class StatusItem
{
public:
    qreal length() const { return m_length; }
    // None when the item came without a button.
    const StatusBarButton *button() const { return m_button.get(); }

private:
    friend class StatusBar;

    qreal m_length = 0;
    std::unique_ptr<StatusBarButton> m_button;
};

// The system's menu bar along the top of the display that holds the active menu bar, exactly as tall as that
// display's menu-bar inset (its full frame above its visible frame), with the status items right-aligned in the order
// they were made: the first at the right edge, each later one to the left of the one before. A variable-length item
// is as wide as its button's image, a fixed one as its length; each is as tall as the bar.
//
// A click (press and release over the same item) calls the item's button action on the main thread, once the
// event passed every tap. Frames are global coordinates: origin top-left of the first display, y down.
class StatusBar : public QObject
{
    Q_OBJECT

public:
    static constexpr qreal variableLength = -1;

    explicit StatusBar(SimulatedDesktop &desktop);
    ~StatusBar() override;

    // Appends an item; the bar owns it until `removeStatusItem`.
    StatusItem *statusItem(qreal length = variableLength);
    void removeStatusItem(StatusItem *item);

    void setImage(StatusItem *item, const QImage &image);
    void setToolTip(StatusItem *item, const QString &toolTip);
    void setAccessibilityLabel(StatusItem *item, const QString &label);
    void setAction(StatusItem *item, StatusBarButton::Action action);

    // In the order they were made.
    QList<const StatusItem *> items() const;
    QRectF frame() const;
    // The full frame of the display the bar is on.
    QRectF screenFrame() const;
    // Empty for an item the bar does not hold.
    QRectF itemFrame(const StatusItem *item) const;
    const StatusItem *itemAt(const QPointF &point) const;

    // An event the router took to the bar.
    void handleMouse(const Event &event);

Q_SIGNALS:
    // Items came or went, an image changed, or the bar moved: what the drawn bar follows.
    void changed();
    // The pointer moved over the bar (global coordinates): where the drawn bar shows an item's tool tip.
    void pointerMoved(const QPointF &location);

private:
    bool holds(const StatusItem *item) const;

    SimulatedDesktop &m_desktop;
    std::vector<std::unique_ptr<StatusItem>> m_items;
    const StatusItem *m_pressed = nullptr;
};

} // namespace PlatformHost
