#pragma once

#include <QtGlobal>

class QWidget;

namespace QuilletKit {

// Where the window server keeps our windows: their level, the desktops and cycles they take part in, and which of
// them is in front and has the keyboard. Qt has no words for levels or collection behaviour, yet the window server
// routes the pointer by level: a panel it does not know as one of ours above Mission Control is under it, whatever
// Qt believes. Every window of ours with a level of its own therefore tells the window server when it is made.
// Main thread only.
class WindowServerAPI
{
public:
    // Levels as the window server numbers them.
    static constexpr int normalWindowLevel = 0;
    static constexpr int floatingWindowLevel = 3;
    // The level of pop-up menus: above floating windows, the Dock and Mission Control.
    static constexpr int popUpMenuWindowLevel = 101;

    // Bits of a window's collection behaviour.
    enum CollectionBehavior : quint64 {
        canJoinAllSpaces = 1,
        stationary = 16,
        ignoresCycle = 64,
        fullScreenAuxiliary = 256,
    };

    virtual ~WindowServerAPI() = default;

    virtual void setLevel(QWidget *window, int level) = 0;
    virtual void setCollectionBehavior(QWidget *window, quint64 behavior) = 0;
    // In front of the other windows of its level, and the key and main window while the application is active.
    // The window is shown by its owner, not here.
    virtual void makeKeyAndOrderFront(QWidget *window) = 0;
};

} // namespace QuilletKit
