#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace QuilletKit {

class AccessibilityGateViewState;
class AccessibilityPermissionGrantedView;
class AccessibilityPermissionScreenshot;

// The permission window's content, 440 wide: the request for access (what it is for, a button opening the right
// settings page, a picture of the switch to turn on, and Quit) or, while the state says access is granted, the
// confirmation. The pages cross-fade when the state changes. The picture is read again every time the request
// page comes on screen, so a picture that cannot be read is reported each time. It holds no state of its own.
class AccessibilityPermissionGateView : public QWidget
{
    Q_OBJECT

public:
    using ScreenshotSource = std::function<std::optional<QImage>()>;

    static constexpr int width = 440;

    // `screenshot`: where the picture comes from; by default the kit's bundled one.
    AccessibilityPermissionGateView(AccessibilityGateViewState &viewState, std::function<void()> openSettings,
                                    std::function<void()> quit, ScreenshotSource screenshot = {},
                                    QWidget *parent = nullptr);
    ~AccessibilityPermissionGateView() override;

    bool showsRequest() const;
    bool showsConfirmation() const;
    QPushButton *openSettingsButton() const { return m_openSettingsButton; }
    QPushButton *quitButton() const { return m_quitButton; }
    AccessibilityPermissionScreenshot *screenshot() const { return m_screenshot; }

    // The height the shown page needs at the fixed width.
    int contentHeight() const;

Q_SIGNALS:
    // The shown page changed, or its height did.
    void contentChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *requestContent();
    QWidget *stepRow(int number, QWidget *content);
    void showCurrentPage();
    void crossFadeFrom(const QPixmap &outgoing);
    void reloadScreenshot();
    void contentDidChange();

    QPointer<AccessibilityGateViewState> m_viewState;
    std::function<void()> m_openSettings;
    std::function<void()> m_quit;
    ScreenshotSource m_screenshotSource;
    QWidget *m_requestPage = nullptr;
    AccessibilityPermissionGrantedView *m_grantedPage = nullptr;
    QPushButton *m_openSettingsButton = nullptr;
    QPushButton *m_quitButton = nullptr;
    AccessibilityPermissionScreenshot *m_screenshot = nullptr;
};

} // namespace QuilletKit
