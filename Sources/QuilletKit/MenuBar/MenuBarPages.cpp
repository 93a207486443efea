/*
 * Builds the page for a drill-in route: the settings route gets a settings view over the runtime
 * and update controller, and every other route gets the about view over the navigation's browser
 * and its links. Each page is parented to the caller's widget and named for lookup. Its Back
 * request returns the navigation to the main page.
 */
#include "QuilletKit/MenuBar/MenuBarPages.h"

#include "QuilletKit/MenuBar/Inspectors/AboutInspectorView.h"
#include "QuilletKit/MenuBar/Inspectors/SettingsInspectorView.h"

#include "Corvane/BrowserLauncher.h"

namespace QuilletKit {

QWidget *makeMenuBarPage(TrayNavigation::Route route, const MenuBarPageContext &context, QWidget *parent)
{
    // Taken as a pointer because both connections below need their receiver as a QObject pointer.
    TrayNavigation *navigation = &context.navigation;
    if (route == TrayNavigation::Route::settings) {
        auto *page = new SettingsInspectorView(context.runtime, context.updateController, parent);
        page->setObjectName(QStringLiteral("settingsPage"));
        QObject::connect(page, &SettingsInspectorView::backRequested, navigation, &TrayNavigation::showMain);
        return page;
    }
    auto *page = new AboutInspectorView(&navigation->browser(), navigation->browser().links(), parent);
    page->setObjectName(QStringLiteral("aboutPage"));
    QObject::connect(page, &AboutInspectorView::backRequested, navigation, &TrayNavigation::showMain);
    return page;
}

} // namespace QuilletKit
