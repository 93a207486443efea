#pragma once

#include "QuilletKit/Permissions/AccessibilityPermissionGateView.h"

#include <QWidget>

namespace QuilletKit {

// The permission window: a floating window without a title bar or window buttons, on top of other windows, that
// the user moves by dragging its background and cannot close, minimise or resize. It is 440 wide and as high as
// the page it shows.
class AccessibilityPermissionGateWindow : public QWidget
{
    Q_OBJECT

public:
    AccessibilityPermissionGateWindow(AccessibilityGateViewState &viewState, std::function<void()> openSettings,
                                      std::function<void()> quit,
                                      AccessibilityPermissionGateView::ScreenshotSource screenshot = {},
                                      QWidget *parent = nullptr);
    ~AccessibilityPermissionGateWindow() override;

    AccessibilityPermissionGateView *view() const { return m_view; }

    // Into the middle of the screen it is on (the primary one at first).
    void centerOnScreen();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void fitToContent();

    AccessibilityPermissionGateView *m_view = nullptr;
    std::optional<QPoint> m_dragOffset;
};

} // namespace QuilletKit
