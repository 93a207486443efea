#include "PlatformHost/PopupWindows.h"

#include "PlatformHost/WindowInput.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace PlatformHost::PopupWindows {

namespace {

// Whether the pop-up asked for no replay when it closed: the toolkit clears the request once the press is handled.
class CloseWatch : public QObject
{
public:
    bool closedWithoutReplay = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            closedWithoutReplay = static_cast<QWidget *>(watched)->testAttribute(Qt::WA_NoMouseReplay);
        }
        return false;
    }
};

} // namespace

bool takePressOutside(const Event &press, const QWindow *target)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        return false;
    }
    const QPointer<QWidget> popup = QApplication::activePopupWidget();
    if (!popup || !popup->windowHandle() || popup->windowHandle() == target) {
        return false;
    }
    CloseWatch watch;
    popup->installEventFilter(&watch);
    WindowInput::deliverMouse(popup->windowHandle(), press);
    if (popup) {
        popup->removeEventFilter(&watch);
    }
    const bool stillOpen = popup && popup->isVisible();
    return stillOpen || watch.closedWithoutReplay;
}

void closeAll()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        return;
    }
    while (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) {
            // It would not close; the next press outside it still goes to it first.
            return;
        }
    }
}

} // namespace PlatformHost::PopupWindows
