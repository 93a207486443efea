#pragma once

#include "QuilletKit/MenuBar/MenuBarPages.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Concurrency {
class Scheduler;
} // namespace Concurrency

namespace Corvane {
class ElidedLabel;
} // namespace Corvane

namespace QuilletKit {

class AppDesktopStateStore;
class AppRuntime;
class AppUpdateController;
class MenuBarDesktopList;
class MenuBarSymbol;
class PlainButton;
class TrayNavigation;

// The popover's root view: one page at a time by the navigation's route. The main page, 340 points wide, shows the
// number of desktops, the desktops per display, the runtime's status and the accessibility permission; the desktop
// list; a two-step "Reset Names"; the Settings and About rows; and Quit (Ctrl+Q). The settings and about pages come
// from `pageBuilder` (by default the product's own), built anew each time their route is shown.
//
// Built once for the application's life: the route, the reset confirmation, an open tray and an open edit survive
// the popover closing and reopening. It stores nothing itself: renames and colours go through the rows to the
// runtime, the reset to the runtime, pages to the navigation. It follows every value it shows as it changes. Main
// thread.
class QuilletMenuBarView : public QWidget
{
    Q_OBJECT

public:
    QuilletMenuBarView(AppRuntime &runtime, AppDesktopStateStore &desktopStateStore,
                       AppUpdateController &updateController, TrayNavigation &navigation,
                       Concurrency::Scheduler &scheduler, const MenuBarPageBuilder &pageBuilder = {},
                       QWidget *parent = nullptr);
    ~QuilletMenuBarView() override;

    bool isConfirmingReset() const { return m_confirmingReset; }
    MenuBarDesktopList &desktopList() const { return *m_desktopList; }
    QWidget *currentPage() const;

    // "— Desktops", "1 Desktop", "N Desktops".
    static QString desktopCountText(const std::optional<qint64> &count);

protected:
    void showEvent(QShowEvent *event) override;

Q_SIGNALS:
    // Quit was chosen: the application should end the usual way.
    void quitRequested();

private:
    QWidget *buildMainPage();
    QWidget *buildHeader();
    QWidget *buildResetCard();
    QWidget *buildSettingsRow();
    QWidget *buildAboutRow();
    QWidget *buildBottomBar();
    void addDivider(QVBoxLayout *layout);

    void setConfirmingReset(bool confirming);
    void followRoute();
    void followHeader();
    void followUpdates();

    AppRuntime &m_runtime;
    AppDesktopStateStore &m_store;
    AppUpdateController &m_updateController;
    TrayNavigation &m_navigation;
    Concurrency::Scheduler &m_scheduler;
    bool m_confirmingReset = false;

    QWidget *m_mainPage = nullptr;
    MenuBarPageBuilder m_pageBuilder;
    // The settings or about page while its route is shown; built anew for every visit.
    QWidget *m_drillInPage = nullptr;
    TrayNavigation::Route m_drillInRoute = TrayNavigation::Route::main;
    QLabel *m_countLabel = nullptr;
    QWidget *m_displayLines = nullptr;
    QVBoxLayout *m_displayLinesLayout = nullptr;
    QWidget *m_statusDot = nullptr;
    Corvane::ElidedLabel *m_statusLabel = nullptr;
    PlainButton *m_permissionBadge = nullptr;
    MenuBarSymbol *m_permissionSymbol = nullptr;
    MenuBarDesktopList *m_desktopList = nullptr;
    QWidget *m_resetIdle = nullptr;
    QWidget *m_resetConfirmation = nullptr;
    QLabel *m_updateAvailableLabel = nullptr;
};

} // namespace QuilletKit
