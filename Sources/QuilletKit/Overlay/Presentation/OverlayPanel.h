#pragma once

#include "QuilletKit/Overlay/Presentation/OverlayPanelAPI.h"

#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>

namespace QuilletKit {

// The one window class of the Mission Control overlay: frameless, translucent, above other windows, shown
// without taking the keyboard, and able to become the key window only while it allows it. Clicks reach the
// control under the pointer even while the panel is not active, as Qt delivers them. Its window level and
// collection behaviour are the window server's to keep: the factory registers them there.
//
// Where the window system cannot show translucent windows, a panel set to be shaped by a mask clips its window to
// what its content paints, so that rounded outlines do not sit in a black rectangle.
class OverlayPanel
    : public QWidget
    , public OverlayPanelAPI
{
    Q_OBJECT
    Q_PROPERTY(QString debugID READ debugID WRITE setDebugID)
    Q_PROPERTY(
        bool allowsKeyWindowParticipation READ allowsKeyWindowParticipation WRITE setAllowsKeyWindowParticipation)

public:
    using DebugLogger = std::function<void(const QString &line)>;

    explicit OverlayPanel(QWidget *parent = nullptr);
    ~OverlayPanel() override;

    // "unknown" until the factory names the panel.
    const QString &debugID() const { return m_debugID; }
    void setDebugID(const QString &debugID) { m_debugID = debugID; }
    // Receives "[panel] became-key/resigned-key/became-main/resigned-main id=<debugID>".
    void setDebugLogger(DebugLogger debugLogger) { m_debugLogger = std::move(debugLogger); }

    // Off by default. On (before the panel is first shown): an opaque window on a dark ground whose shape becomes
    // the content's painted pixels after every repaint.
    bool isShapedByMask() const { return m_shapedByMask; }
    void setShapedByMask(bool shaped);

    // Hidden, without content, name or logger, not allowed to become key, taking the pointer and without a frame:
    // as a new panel, except that its native window (and the shape the window system holds for it) stays.
    void resetForReuse();
    // Drops the outline taken from what the panel showed, in the widget and in the window system, as a new panel
    // has none; a shaped panel takes its outline again after its next paint.
    void forgetOutline();

    bool canBecomeKeyWindow() const { return m_allowsKeyWindowParticipation; }
    bool canBecomeMainWindow() const { return m_allowsKeyWindowParticipation; }

    QRectF frame() const override { return m_frame; }
    bool allowsKeyWindowParticipation() const override { return m_allowsKeyWindowParticipation; }
    void setAllowsKeyWindowParticipation(bool allows) override;
    QWidget *contentView() const override { return m_contentView; }
    void setContentView(QWidget *view) override;
    // Qt has one active window; it is both the key and the main window.
    bool isKeyWindow() const override;
    bool isMainWindow() const override { return isKeyWindow(); }
    bool isVisible() const override { return QWidget::isVisible(); }
    bool ignoresMouseEvents() const override { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores) override;
    // Borderless: the frame is the content.
    QRectF frameRect(const QRectF &contentRect) const override { return contentRect; }
    void setFrame(const QRectF &frame, const OverlayScreenSpace &screens) override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    void orderFrontRegardless() override;
    bool makeFirstResponder(QWidget *responder) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setWindowFlagQuietly(Qt::WindowType flag, bool on);
    void showOnce();
    // Once, in a later turn of the event loop, however often asked before then.
    void scheduleShapeUpdate();
    void updateShapeMask();
    // Hands the window the exposure held back by eventFilter().
    void deliverExpose();
    void trace(const char *what) const;

    QString m_debugID = QStringLiteral("unknown");
    DebugLogger m_debugLogger;
    bool m_allowsKeyWindowParticipation = false;
    bool m_ignoresMouseEvents = false;
    bool m_shapedByMask = false;
    bool m_shapeUpdatePending = false;
    bool m_exposePending = false;
    bool m_deliveringExpose = false;
    // What the window system was last given, and for which native window.
    QRegion m_nativeShape;
    WId m_nativeShapeWindow = 0;
    QRectF m_frame;
    QPointer<QWidget> m_contentView;
};

} // namespace QuilletKit
