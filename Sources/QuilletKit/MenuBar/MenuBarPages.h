#pragma once

#include "QuilletKit/MenuBar/TrayNavigation.h"

#include <functional>

class QWidget;

namespace QuilletKit {

class AppRuntime;
class AppUpdateController;

// What a page of the popover other than the main one is built over. A page goes back to the main page with
// `navigation.showMain()`.
struct MenuBarPageContext
{
    AppRuntime &runtime;
    AppUpdateController &updateController;
    TrayNavigation &navigation;
};

// Builds the page shown for `route` (settings or about), as a child of `parent`: once for every visit.
using MenuBarPageBuilder =
    std::function<QWidget *(TrayNavigation::Route route, const MenuBarPageContext &context, QWidget *parent)>;

// The settings page or the about page, each leading back to the main page.
QWidget *makeMenuBarPage(TrayNavigation::Route route, const MenuBarPageContext &context, QWidget *parent);

} // namespace QuilletKit
