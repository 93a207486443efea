#pragma once

#include <QObject>

namespace Corvane {
class BrowserLauncher;
} // namespace Corvane

namespace QuilletKit {

// Which page the popover shows, and the application's browser launcher for the pages that link out. The route
// survives the popover closing: it reopens on the page it showed last. Main thread.
class TrayNavigation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QuilletKit::TrayNavigation::Route route READ route WRITE setRoute NOTIFY routeChanged)

public:
    enum class Route { main, settings, about };
    Q_ENUM(Route)

    explicit TrayNavigation(Corvane::BrowserLauncher &browser, QObject *parent = nullptr);
    ~TrayNavigation() override;

    Route route() const { return m_route; }
    void setRoute(Route route);
    Corvane::BrowserLauncher &browser() const { return m_browser; }

public Q_SLOTS:
    void showMain() { setRoute(Route::main); }
    void showSettings() { setRoute(Route::settings); }
    void showAbout() { setRoute(Route::about); }

Q_SIGNALS:
    void routeChanged();

private:
    Route m_route = Route::main;
    Corvane::BrowserLauncher &m_browser;
};

} // namespace QuilletKit
