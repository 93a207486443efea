#pragma once

#include <QRectF>

class QWidget;

namespace QuilletKit {

class OverlayScreenSpace;

// The part of an overlay window the presenter drives, so that it can run over in-memory panels. Frames are in
// the design's screen coordinates; only a real window turns them into Qt geometry, with the screen space it is
// handed. A panel owns the view it hosts.
class OverlayPanelAPI
{
public:
    virtual ~OverlayPanelAPI() = default;

    virtual QRectF frame() const = 0;
    // Only a panel that allows it can become the key (and main) window.
    virtual bool allowsKeyWindowParticipation() const = 0;
    virtual void setAllowsKeyWindowParticipation(bool allows) = 0;
    virtual QWidget *contentView() const = 0;
    // Takes ownership of `view`; the previous content goes away.
    virtual void setContentView(QWidget *view) = 0;
    virtual bool isKeyWindow() const = 0;
    virtual bool isMainWindow() const = 0;
    virtual bool isVisible() const = 0;
    // A panel that ignores mouse events lets every click and drag through to what lies below.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual QRectF frameRect(const QRectF &contentRect) const = 0;
    virtual void setFrame(const QRectF &frame, const OverlayScreenSpace &screens) = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;
    // Shows the panel above the others without making it key.
    virtual void orderFrontRegardless() = 0;
    // Whether the panel let `responder` take the keyboard focus.
    virtual bool makeFirstResponder(QWidget *responder) = 0;
};

} // namespace QuilletKit
