#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QWindow;

namespace QuilletKit {

// Where a status item's button is, and the screen it is on, in global coordinates (origin top-left of the first
// display, y down): what a popover opened under the button needs.
struct StatusButtonGeometry
{
    QRectF button;
    QRectF screen;

    friend bool operator==(const StatusButtonGeometry &, const StatusButtonGeometry &) = default;
};

// The system's status bar as the menu-bar presenter reaches it: items of variable length, each with a button (or
// none, when the system gives none) showing an image, a tool tip and an accessibility label, and calling an action
// when clicked; and the application side of showing the item's popover. Main thread.
class StatusBarAPI
{
public:
    using ItemId = quint64;

    virtual ~StatusBarAPI() = default;

    // A new item at the bar's end, as wide as its image.
    virtual ItemId addVariableLengthItem() = 0;
    virtual void removeItem(ItemId item) = 0;
    virtual bool hasButton(ItemId item) const = 0;
    // These do nothing for an item without a button. Texts are plain text.
    virtual void setButtonImage(ItemId item, const QImage &image) = 0;
    virtual void setButtonToolTip(ItemId item, const QString &toolTip) = 0;
    virtual void setButtonAccessibilityLabel(ItemId item, const QString &label) = 0;
    virtual void setButtonAction(ItemId item, std::function<void()> action) = 0;
    // None for an item without a button or one the bar no longer holds.
    virtual std::optional<StatusButtonGeometry> buttonGeometry(ItemId item) const = 0;

    // Asks for our application to become active, as a plain request (other applications are not ignored).
    virtual void activateApplication() = 0;
    virtual void makeKeyWindow(QWindow *window) = 0;
};

} // namespace QuilletKit
