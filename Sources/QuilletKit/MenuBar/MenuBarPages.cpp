#include "QuilletKit/MenuBar/MenuBarPages.h"

#include "QuilletKit/MenuBar/MenuBarStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace QuilletKit {

QWidget *makePlaceholderMenuBarPage(TrayNavigation::Route route, const MenuBarPageContext &context, QWidget *parent)
{
    const bool settings = route == TrayNavigation::Route::settings;
    auto *page = new QWidget(parent);
    page->setObjectName(settings ? QStringLiteral("settingsPage") : QStringLiteral("aboutPage"));
    page->setFixedWidth(340);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 14, 14, 14);
    auto *back = new QPushButton(QObject::tr("Back"), page);
    back->setObjectName(settings ? QStringLiteral("settings.back") : QStringLiteral("about.back"));
    QObject::connect(back, &QPushButton::clicked, &context.navigation, &TrayNavigation::showMain);
    layout->addWidget(back, 0, Qt::AlignLeft);
    layout->addWidget(MenuBarStyle::plainLabel(settings ? QObject::tr("Settings") : QObject::tr("About"),
                                               MenuBarStyle::font(20, QFont::Bold), MenuBarStyle::primary(), page));
    return page;
}

} // namespace QuilletKit
