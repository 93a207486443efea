#pragma once

#include "Runtime/RuntimeFixture.h"

#include "QuilletKit/MenuBar/CurrentDesktopMenuBarLabel.h"
#include "QuilletKit/MenuBar/MenuBarPresenter.h"
#include "QuilletKit/MenuBar/QuilletMenuBarView.h"
#include "QuilletKit/MenuBar/TrayNavigation.h"
#include "QuilletKit/Runtime/AppUpdateController.h"
#include "QuilletKit/System/SystemStatusBarAPI.h"
#include "QuilletKit/System/SystemWorkspaceAPI.h"

#include "Corvane/BrowserLauncher.h"

#include <QCoreApplication>
#include <QWidget>

// The menu bar as the program puts it up, over the whole runtime on the simulated desktop: the presenter over the
// host's status bar, the label over the runtime and the store, and the popover's real view. A person's clicks and
// keys go through the host's event stream.
struct MenuBarFixture
{
    using Duration = Concurrency::Duration;

    explicit MenuBarFixture(const RuntimeFixture::Options &options = {})
        : runtime(options)
    {}

    void start()
    {
        runtime.start();
        presenter.start(
            [this] {
                ++viewsBuilt;
                auto made = std::make_unique<QuilletKit::QuilletMenuBarView>(
                    runtime.runtime, runtime.store, *updateController, navigation, runtime.scheduler);
                view = made.get();
                return made;
            },
            QuilletKit::CurrentDesktopMenuBarLabel(runtime.runtime, runtime.store));
    }

    // Mission Control opens and closes once, so that the store knows the desktops' places in its strip, and the
    // runtime reads the current desktop.
    void observeDesktops()
    {
        runtime.desktop.openMissionControl();
        runtime.advance(std::chrono::milliseconds(100));
        runtime.desktop.closeMissionControl();
        runtime.advance(std::chrono::milliseconds(1000));
    }

    const PlatformHost::StatusItem *item()
    {
        const QList<const PlatformHost::StatusItem *> items = runtime.desktop.statusBar().items();
        return items.isEmpty() ? nullptr : items.first();
    }
    QString toolTip() { return item() && item()->button() ? item()->button()->toolTip() : QString(); }

    // What the program's event loop does between turns: widgets lay themselves out again.
    static void settle() { QCoreApplication::processEvents(); }

    void clickAt(const QPointF &point)
    {
        runtime.desktop.events().simulate_click(point);
        runtime.advance(std::chrono::milliseconds(20));
        settle();
    }
    void clickItem() { clickAt(runtime.desktop.statusBar().itemFrame(item()).center()); }
    void click(const QWidget *widget)
    {
        settle();
        clickAt(QRectF(widget->mapToGlobal(QPointF(0, 0)), widget->size()).center());
    }
    void type(const QString &text)
    {
        runtime.desktop.events().simulate_typing(text);
        runtime.advance(std::chrono::milliseconds(20));
        settle();
    }
    void pressReturn()
    {
        runtime.desktop.events().simulate_keyStroke(*PlatformHost::keyStrokeForName(QStringLiteral("Return")));
        runtime.advance(std::chrono::milliseconds(20));
        settle();
    }

    template<typename T = QWidget>
    T *find(const QString &objectName) const
    {
        return presenter.popover()->findChild<T *>(objectName);
    }

    RuntimeFixture::Runtime runtime;
    std::unique_ptr<QuilletKit::AppUpdateController> updateController =
        QuilletKit::AppUpdateController::createSystem(runtime.preferences, runtime.scheduler);
    // Links go to the host's workspace, which records them (`openedUrls`).
    QuilletKit::SystemWorkspaceAPI workspace{runtime.desktop.workspace()};
    std::unique_ptr<Corvane::BrowserLauncher> browser = std::make_unique<Corvane::BrowserLauncher>(workspace);
    QuilletKit::TrayNavigation navigation{*browser};
    QuilletKit::MenuBarPresenter presenter{std::make_shared<QuilletKit::SystemStatusBarAPI>(runtime.desktop),
                                           runtime.scheduler};
    QuilletKit::QuilletMenuBarView *view = nullptr;
    int viewsBuilt = 0;
};
