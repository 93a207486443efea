#pragma once

#include "QuilletKit/MenuBar/CurrentDesktopMenuBarLabel.h"
#include "QuilletKit/MenuBar/MenuBarPresenting.h"
#include "QuilletKit/MenuBar/ObservationTracking.h"
#include "QuilletKit/MenuBar/StatusBarAPI.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace Concurrency {
class Scheduler;
} // namespace Concurrency

namespace QuilletKit {

// The application's one permanent presence: an item of variable length in the system's menu bar whose button shows
// the current desktop's label and opens a popover holding the menu-bar pages. It decides nothing about content: it
// places the item, wires the click, hosts the root view and keeps the button's image in step with what the label
// read, redrawing once per change of one of those values on a later turn of the main thread, never on a timer.
//
// The popover is a frameless pop-up window opened under the item and kept on its screen; it closes on any click
// outside it, and the click on the item that closes it does not open it again. Its view is built once, so whatever
// the pages hold survives closing and reopening. Main thread.
class MenuBarPresenter final
    : public QObject
    , public MenuBarPresenting
{
    Q_OBJECT

public:
    MenuBarPresenter(std::shared_ptr<StatusBarAPI> statusBar, Concurrency::Scheduler &scheduler,
                     QObject *parent = nullptr);
    ~MenuBarPresenter() override;

    void start(const MenuBarViewFactory &makeContent, const CurrentDesktopMenuBarLabel &label) override;
    void stop() override;
    // Opens the popover under the item and makes it key; nothing without an item or button.
    void show();
    // The item's action: closes an open popover, otherwise shows it.
    void toggle();

    bool isPopoverShown() const;
    QWidget *popover() const { return m_popover.get(); }
    const std::optional<StatusBarAPI::ItemId> &statusItem() const { return m_statusItem; }

private:
    void updateLabel();
    void place(const StatusButtonGeometry &geometry);

    const std::shared_ptr<StatusBarAPI> m_statusBar;
    Concurrency::Scheduler &m_scheduler;
    const Degradation::Boundary m_boundary;
    std::unique_ptr<QWidget> m_popover;
    QPointer<QWidget> m_content;
    std::optional<StatusBarAPI::ItemId> m_statusItem;
    std::optional<CurrentDesktopMenuBarLabel> m_label;
    ObservationTracking::Armed m_labelObservation;
};

} // namespace QuilletKit
