/*
 * Implements the status bar interface in memory. Each added item takes the next id from a counter
 * and gets an Item record in a hash. The setters write into the record, and simulate_click runs
 * the action stored there. Whether new items have buttons, and the one geometry every buttoned
 * item reports, are fixed at construction. Activation requests are counted, and the last key
 * window is kept in public fields so a caller can inspect them.
 */
#pragma once

#include "QuilletKit/MenuBar/StatusBarAPI.h"

#include <QHash>

namespace QuilletKit {

// In memory: items are kept in a table, a click is simulated by calling the button's action.
class StubbedStatusBarAPI final : public StatusBarAPI
{
public:
    // What the stub remembers of one item. imageCount counts the setButtonImage calls that reached
    // a buttoned item, so a caller can tell how often the image was set and not only its last
    // value.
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
        // Pre-increment makes the first id 1, so 0 is never handed out, and removed ids are not
        // reused.
        const ItemId id = ++m_lastItem;
        m_items.insert(id, Item{m_itemsHaveButtons, {}, {}, {}, {}, 0});
        return id;
    }
    void removeItem(ItemId item) override { m_items.remove(item); }
    bool hasButton(ItemId item) const override { return m_items.value(item).hasButton; }
    void setButtonImage(ItemId item, const QImage &image) override
    {
        // Like every setter, this goes through button(), so a call for an unknown or buttonless
        // item changes nothing.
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
        // The action is copied before it runs, so an action that removes its own item or replaces
        // its own action does not destroy the function while it is executing.
        if (const Item *held = button(item); held && held->action) {
            const std::function<void()> action = held->action;
            action();
        }
    }

    int activationRequests = 0;
    QWindow *keyWindow = nullptr;

private:
    // Answers the held item only when it exists and has a button; the four setters and
    // simulate_click rely on this to ignore every other item.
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
