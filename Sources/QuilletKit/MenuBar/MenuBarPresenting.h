#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace QuilletKit {

class CurrentDesktopMenuBarLabel;

// Builds the popover's root view; called at most once, when the menu bar comes up.
using MenuBarViewFactory = std::function<std::unique_ptr<QWidget>()>;

// The status item in the system's menu bar with its popover.
class MenuBarPresenting
{
public:
    virtual ~MenuBarPresenting() = default;

    // Puts the status item up showing `label`, with the view `makeContent` builds in its popover; does nothing while
    // one is up.
    virtual void start(const MenuBarViewFactory &makeContent, const CurrentDesktopMenuBarLabel &label) = 0;
    // Closes the popover and takes the status item down; safe when nothing was started.
    virtual void stop() = 0;
};

// Shows nothing and builds no view: what tests and benchmarks run the session with.
class NoOpMenuBarPresenter final : public MenuBarPresenting
{
public:
    void start(const MenuBarViewFactory &, const CurrentDesktopMenuBarLabel &) override {}
    void stop() override {}
};

} // namespace QuilletKit
