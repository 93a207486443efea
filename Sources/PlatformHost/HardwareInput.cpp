#include "PlatformHost/HardwareInput.h"

#include "PlatformHost/KeyCodes.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/WindowInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace PlatformHost {

namespace {

const char leaveAloneProperty[] = "verrowDesktopHostDirectInput";

// The key the event came from, by what it types or, for keys that type nothing printable, by its name.
KeyStroke strokeOf(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return keyStrokeForCharacter(u'\r');
    case Qt::Key_Tab:
        return keyStrokeForCharacter(u'\t');
    case Qt::Key_Backspace:
        return keyStrokeForCharacter(QChar(0x7f));
    case Qt::Key_Escape:
        return keyStrokeForCharacter(QChar(0x1b));
    default:
        break;
    }
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isPrint()) {
        return keyStrokeForCharacter(text.at(0));
    }
    return KeyStroke{0, text, false};
}

} // namespace

HardwareInput::HardwareInput(SimulatedDesktop &desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    QCoreApplication::instance()->installEventFilter(this);
}

HardwareInput::~HardwareInput()
{
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

void HardwareInput::leaveAlone(QWindow *window)
{
    if (window) {
        window->setProperty(leaveAloneProperty, true);
    }
}

bool HardwareInput::eventFilter(QObject *watched, QEvent *event)
{
    // Input arrives at the window first; what the host delivers itself is never spontaneous.
    if (!event->spontaneous() || !watched->isWindowType()) {
        return false;
    }
    const auto *window = static_cast<QWindow *>(watched);
    if (window->property(leaveAloneProperty).toBool() || window->type() == Qt::Popup) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        // The window system sends it beside the second press, which is already taken.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return takeMouse(static_cast<QMouseEvent *>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        takeKey(static_cast<QKeyEvent *>(event));
        return true;
    default:
        return false;
    }
}

bool HardwareInput::takeMouse(const QMouseEvent *event)
{
    EventType type = EventType::MouseMoved;
    if (event->type() == QEvent::MouseMove) {
        type = event->buttons().testFlag(Qt::LeftButton) ? EventType::LeftMouseDragged : EventType::MouseMoved;
    } else if (event->button() != Qt::LeftButton) {
        // Other buttons are not part of the simulated desktop; swallowing them keeps windows from half a click.
        return true;
    } else {
        type = event->type() == QEvent::MouseButtonRelease ? EventType::LeftMouseUp : EventType::LeftMouseDown;
    }
    m_desktop.events().simulate_mouse(type, event->globalPosition(), WindowInput::modifierFlags(event->modifiers()));
    return true;
}

void HardwareInput::takeKey(const QKeyEvent *event)
{
    m_desktop.events().simulate_key(strokeOf(event), event->type() == QEvent::KeyPress,
                                    WindowInput::modifierFlags(event->modifiers()));
}

} // namespace PlatformHost
