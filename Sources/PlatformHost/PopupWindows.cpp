#include "PlatformHost/PopupWindows.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace PlatformHost::PopupWindows {

bool closeForPressOutside(const QWindow *target)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        return false;
    }
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup || (target && popup->windowHandle() == target)) {
        return false;
    }
    const bool replays = !popup->testAttribute(Qt::WA_NoMouseReplay);
    popup->close();
    return !replays;
}

} // namespace PlatformHost::PopupWindows
