/*
 * Declares the status bar adapter. It keeps the desktop's status items that it created in a hash
 * keyed by ids it counts out itself.
 */
#pragma once

#include "QuilletKit/MenuBar/StatusBarAPI.h"

#include <QHash>

namespace PlatformHost {
class SimulatedDesktop;
class StatusItem;
} // namespace PlatformHost

namespace QuilletKit {

// The status bar and our application as the operating system serves them. Main thread.
class SystemStatusBarAPI final : public StatusBarAPI
{
public:
    explicit SystemStatusBarAPI(PlatformHost::SimulatedDesktop &desktop);
    ~SystemStatusBarAPI() override;

    ItemId addVariableLengthItem() override;
    void removeItem(ItemId item) override;
    bool hasButton(ItemId item) const override;
    void setButtonImage(ItemId item, const QImage &image) override;
    void setButtonToolTip(ItemId item, const QString &toolTip) override;
    void setButtonAccessibilityLabel(ItemId item, const QString &label) override;
    void setButtonAction(ItemId item, std::function<void()> action) override;
    std::optional<StatusButtonGeometry> buttonGeometry(ItemId item) const override;
    void activateApplication() override;
    void makeKeyWindow(QWindow *window) override;

private:
    PlatformHost::SimulatedDesktop &m_desktop;
    // Entries leave only through removeItem; the defaulted destructor removes nothing from the
    // status bar.
    QHash<ItemId, PlatformHost::StatusItem *> m_items;
    // The last id handed out, or 0 until the first item is added.
    ItemId m_lastItem = 0;
};

} // namespace QuilletKit
