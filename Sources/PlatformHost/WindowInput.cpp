/*
 * Turns host input Events into real Qt mouse and key events and sends them synchronously, and
 * converts key codes and modifier flags between the host's numbering and Qt's. A mouse event is
 * moved into the window's own coordinates, and a press first moves click focus the way a window
 * system would. A key event goes to the window's focus object, with a Qt::Key derived from the key
 * code and its typed text. qtModifiers and modifierFlags map the same four modifiers in opposite
 * directions.
 */
#include "PlatformHost/WindowInput.h"

#include "PlatformHost/KeyCodes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace PlatformHost::WindowInput {

namespace {

// What a window system does before a press reaches a widget: the nearest widget that takes focus by click gets it.
void giveClickFocus(QWindow *window, const QPointF &local)
{
    // Only a QApplication has widgets; under a plain QGuiApplication or a core application no
    // focus changes.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        return;
    }
    // Finds the top-level widget whose native window is this window; a window with no such widget
    // is left alone.
    const QList<QWidget *> topLevels = QApplication::topLevelWidgets();
    const auto top = std::find_if(topLevels.cbegin(), topLevels.cend(),
                                  [window](QWidget *widget) { return widget->windowHandle() == window; });
    if (top == topLevels.cend()) {
        return;
    }
    // Falls back to the top-level widget itself when no child lies under the point.
    QWidget *widget = (*top)->childAt(local.toPoint());
    // Walks outward through the parents but stops at the first window, so focus never passes to a
    // widget of another window.
    for (widget = widget ? widget : *top; widget; widget = widget->parentWidget()) {
        // Tests a bit rather than equality: ClickFocus, StrongFocus and WheelFocus all contain it,
        // while TabFocus and NoFocus do not.
        if (widget->focusPolicy() & Qt::ClickFocus) {
            widget->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (widget->isWindow()) {
            return;
        }
    }
}

} // namespace

void deliverMouse(QWindow *window, const Event &event)
{
    if (!window) {
        return;
    }
    // The defaults describe a plain move with no button held.
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = Qt::NoButton;
    switch (event.type) {
    case EventType::LeftMouseDown:
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        buttons = Qt::LeftButton;
        break;
    case EventType::LeftMouseUp:
        // A release names the left button as the one that changed, but leaves buttons empty
        // because nothing is held afterwards.
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        break;
    case EventType::LeftMouseDragged:
        buttons = Qt::LeftButton;
        break;
    case EventType::MouseMoved:
        break;
    default:
        // Any other event type, such as another button, is dropped without being sent.
        return;
    }
    // The event's location is global: a window at (100, 50) receiving a click at (130, 70) gets
    // local (30, 20).
    const QPointF local = event.location - QPointF(window->geometry().topLeft());
    if (type == QEvent::MouseButtonPress) {
        giveClickFocus(window, local);
    }
    QMouseEvent mouse(type, local, local, event.location, button, buttons, qtModifiers(event.flags));
    // Qt timestamps are in milliseconds, so the event's timestamp is divided by a million.
    mouse.setTimestamp(event.timestamp / 1'000'000);
    QCoreApplication::sendEvent(window, &mouse);
}

void deliverKey(QWindow *window, const Event &event)
{
    if (!window || !event.isKeyEvent()) {
        return;
    }
    // The key code field is narrowed to 16 bits, and this one value is used both for Qt::Key and
    // as the native virtual key.
    const auto keyCode = quint16(event.integerValueField(EventField::KeyboardKeycode));
    // Any key event that is not KeyDown is sent as a release.
    QKeyEvent key(event.type == EventType::KeyDown ? QEvent::KeyPress : QEvent::KeyRelease,
                  qtKey(keyCode, event.unicodeString), qtModifiers(event.flags), 0, keyCode, 0, event.unicodeString);
    key.setTimestamp(event.timestamp / 1'000'000);
    QObject *target = window->focusObject();
    // With nothing focused, the window itself receives the key.
    QCoreApplication::sendEvent(target ? target : window, &key);
}

Qt::Key qtKey(quint16 keyCode, const QString &text)
{
    switch (keyCode) {
    case KeyCode::Return:
        return Qt::Key_Return;
    case KeyCode::Tab:
        return Qt::Key_Tab;
    case KeyCode::Space:
        return Qt::Key_Space;
    case KeyCode::Delete:
        // The host's Delete key code is handed to Qt as Backspace.
        return Qt::Key_Backspace;
    case KeyCode::Escape:
        return Qt::Key_Escape;
    default:
        break;
    }
    const QString typed = textForKeyCode(keyCode);
    // A letter or digit is named only when the key's own one-character text equals the typed text
    // in lower case, so a shifted "A" on the a key still gives Key_A, while any other typed text
    // gives Key_unknown.
    if (typed.size() == 1 && typed == text.toLower()) {
        const QChar character = typed.at(0);
        if (character.isLetter()) {
            // Qt's letter keys are consecutive: "c" gives Key_A + 2, which is Key_C.
            return Qt::Key(Qt::Key_A + (character.unicode() - u'a'));
        }
        if (character.isDigit()) {
            return Qt::Key(Qt::Key_0 + (character.unicode() - u'0'));
        }
    }
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers qtModifiers(quint64 flags)
{
    Qt::KeyboardModifiers modifiers;
    // Option maps to Alt and Command to Meta; modifierFlags reverses this, so these four survive a
    // round trip and any other flag bits are dropped.
    modifiers.setFlag(Qt::ShiftModifier, flags & ModifierFlag::Shift);
    modifiers.setFlag(Qt::ControlModifier, flags & ModifierFlag::Control);
    modifiers.setFlag(Qt::AltModifier, flags & ModifierFlag::Option);
    modifiers.setFlag(Qt::MetaModifier, flags & ModifierFlag::Command);
    return modifiers;
}

quint64 modifierFlags(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    flags |= modifiers.testFlag(Qt::ShiftModifier) ? ModifierFlag::Shift : 0;
    flags |= modifiers.testFlag(Qt::ControlModifier) ? ModifierFlag::Control : 0;
    flags |= modifiers.testFlag(Qt::AltModifier) ? ModifierFlag::Option : 0;
    flags |= modifiers.testFlag(Qt::MetaModifier) ? ModifierFlag::Command : 0;
    return flags;
}

} // namespace PlatformHost::WindowInput
