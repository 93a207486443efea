#pragma once

namespace Corvane {
class BrowserLaunching;
} // namespace Corvane

namespace QuilletKit {

class AppDesktopStateStore;
class AppRuntime;
class AppUpdateController;

// What the status item's label and its popover's pages are built over: they read these and call their operations.
// None is owned here; all outlive the menu bar.
struct MenuBarContent
{
    AppRuntime *runtime = nullptr;
    AppDesktopStateStore *desktopStateStore = nullptr;
    AppUpdateController *updateController = nullptr;
    Corvane::BrowserLaunching *browser = nullptr;
};

// The status item in the system's menu bar with its popover.
class MenuBarPresenting
{
public:
    virtual ~MenuBarPresenting() = default;

    // Puts the status item up over `content`; does nothing while one is up.
    virtual void start(const MenuBarContent &content) = 0;
    // Closes the popover and takes the status item down; safe when nothing was started.
    virtual void stop() = 0;
};

// Shows nothing: what the session runs with until the program has a menu-bar item.
class NoOpMenuBarPresenter final : public MenuBarPresenting
{
public:
    void start(const MenuBarContent &) override {}
    void stop() override {}
};

} // namespace QuilletKit
