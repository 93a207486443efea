/*
 * Tracks status items under the kit's own ids. A counter hands out the ids, a hash maps each one
 * to the desktop's item, and every setter looks its item up by id before calling the status bar.
 */
#include "QuilletKit/System/SystemStatusBarAPI.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace QuilletKit {

SystemStatusBarAPI::SystemStatusBarAPI(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

SystemStatusBarAPI::~SystemStatusBarAPI() = default;

StatusBarAPI::ItemId SystemStatusBarAPI::addVariableLengthItem()
{
    // Pre-increment makes the first id 1, and ids are not reused after removal.
    const ItemId id = ++m_lastItem;
    m_items.insert(id, m_desktop.statusBar().statusItem(PlatformHost::StatusBar::variableLength));
    return id;
}

void SystemStatusBarAPI::removeItem(ItemId item)
{
    // take both looks up and forgets the id, so removing an unknown or already removed id does
    // nothing.
    if (PlatformHost::StatusItem *held = m_items.take(item)) {
        m_desktop.statusBar().removeStatusItem(held);
    }
}

bool SystemStatusBarAPI::hasButton(ItemId item) const
{
    const PlatformHost::StatusItem *held = m_items.value(item);
    // False for an unknown id as well as for an item without a button.
    return held && held->button();
}

void SystemStatusBarAPI::setButtonImage(ItemId item, const QImage &image)
{
    m_desktop.statusBar().setImage(m_items.value(item), image);
}

void SystemStatusBarAPI::setButtonToolTip(ItemId item, const QString &toolTip)
{
    m_desktop.statusBar().setToolTip(m_items.value(item), toolTip);
}

void SystemStatusBarAPI::setButtonAccessibilityLabel(ItemId item, const QString &label)
{
    m_desktop.statusBar().setAccessibilityLabel(m_items.value(item), label);
}

void SystemStatusBarAPI::setButtonAction(ItemId item, std::function<void()> action)
{
    m_desktop.statusBar().setAction(m_items.value(item), std::move(action));
}

std::optional<StatusButtonGeometry> SystemStatusBarAPI::buttonGeometry(ItemId item) const
{
    const PlatformHost::StatusItem *held = m_items.value(item);
    if (!held || !held->button()) {
        return std::nullopt;
    }
    const PlatformHost::StatusBar &bar = m_desktop.statusBar();
    return StatusButtonGeometry{bar.itemFrame(held), bar.screenFrame()};
}

void SystemStatusBarAPI::activateApplication()
{
    // Passes false, where the overlay's activateApplication passes true.
    m_desktop.application().activate(false);
}

void SystemStatusBarAPI::makeKeyWindow(QWindow *window)
{
    m_desktop.application().makeKeyWindow(window);
}

} // namespace QuilletKit
