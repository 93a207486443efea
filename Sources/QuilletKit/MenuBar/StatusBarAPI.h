#pragma once

#include <QHash>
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

// In memory: items are kept in a table, a click is simulated by calling the button's action.
class StubbedStatusBarAPI final : public StatusBarAPI
{
public:
    struct Item
    {
        bool hasButton = true;
        QImage image;
        QString toolTip;
        QString accessibilityLabel;
        std::function<void()> action;
        int imageCount = 0;
    };

    explicit StubbedStatusBarAPI(bool itemsHaveButtons = true, StatusButtonGeometry geometry = {})
        : m_itemsHaveButtons(itemsHaveButtons)
        , m_geometry(geometry)
    {}

    ItemId addVariableLengthItem() override
    {
        const ItemId id = ++m_lastItem;
        m_items.insert(id, Item{m_itemsHaveButtons, {}, {}, {}, {}, 0});
        return id;
    }
    void removeItem(ItemId item) override { m_items.remove(item); }
    bool hasButton(ItemId item) const override { return m_items.value(item).hasButton; }
    void setButtonImage(ItemId item, const QImage &image) override
    {
        if (Item *held = button(item)) {
            held->image = image;
            ++held->imageCount;
        }
    }
    void setButtonToolTip(ItemId item, const QString &toolTip) override
    {
        if (Item *held = button(item)) {
            held->toolTip = toolTip;
        }
    }
    void setButtonAccessibilityLabel(ItemId item, const QString &label) override
    {
        if (Item *held = button(item)) {
            held->accessibilityLabel = label;
        }
    }
    void setButtonAction(ItemId item, std::function<void()> action) override
    {
        if (Item *held = button(item)) {
            held->action = std::move(action);
        }
    }
    std::optional<StatusButtonGeometry> buttonGeometry(ItemId item) const override
    {
        if (!m_items.value(item).hasButton) {
            return std::nullopt;
        }
        return m_geometry;
    }
    void activateApplication() override { ++activationRequests; }
    void makeKeyWindow(QWindow *window) override { keyWindow = window; }

    const QHash<ItemId, Item> &items() const { return m_items; }
    void simulate_click(ItemId item)
    {
        if (const Item *held = button(item); held && held->action) {
            const std::function<void()> action = held->action;
            action();
        }
    }

    int activationRequests = 0;
    QWindow *keyWindow = nullptr;

private:
    Item *button(ItemId item)
    {
        const auto found = m_items.find(item);
        return found != m_items.end() && found->hasButton ? &*found : nullptr;
    }
    const Item *button(ItemId item) const
    {
        const auto found = m_items.constFind(item);
        return found != m_items.cend() && found->hasButton ? &*found : nullptr;
    }

    bool m_itemsHaveButtons;
    StatusButtonGeometry m_geometry;
    QHash<ItemId, Item> m_items;
    ItemId m_lastItem = 0;
};

} // namespace QuilletKit
