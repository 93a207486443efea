#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace Corvane {
class SymbolIcon;
} // namespace Corvane

namespace QuilletKit {

class AppRuntime;
class AppUpdateController;
class MissionControlWorkaroundToolbox;
class SettingsCardButton;
class SwitchToggle;

// The popover's settings page: launch at login, the desktop name in the menu bar, the version-27 workaround
// toolbox (on that version only) and the update settings, under a header with Back. It keeps no setting of its
// own: every control shows the runtime's or the update controller's value and calls their operation, and follows
// them when they change. The card list scrolls inside an area as tall as the list, capped by the screen.
class SettingsInspectorView : public QWidget
{
    Q_OBJECT

public:
    // The height of the visible part of the screen the page is on; none when there is no screen.
    using ScreenHeightSource = std::function<std::optional<qreal>()>;

    static constexpr qreal initialContentHeight = 600;
    static constexpr qreal pageWidth = 340;

    // Both must outlive the page.
    SettingsInspectorView(AppRuntime &runtime, AppUpdateController &updateController, QWidget *parent = nullptr);
    ~SettingsInspectorView() override;

    // The screen's visible height less 100, at least 200; 640 without a screen.
    static qreal scrollHeightCap(std::optional<qreal> visibleScreenHeight);
    // Replaces where the page reads the screen's height (the screen it is shown on, else the primary one).
    void setScreenHeightSource(ScreenHeightSource source);

    // The card list's last measured height; 600 until it is first laid out.
    qreal contentHeight() const { return m_contentHeight; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    // None on an operating system other than version 27.
    MissionControlWorkaroundToolbox *toolbox() const { return m_toolbox; }

Q_SIGNALS:
    // Back was pressed; the page itself goes nowhere.
    void backRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *header();
    QWidget *settingsSection();
    void render();
    void measureContent();
    void applyScrollHeight();

    AppRuntime &m_runtime;
    AppUpdateController &m_updateController;
    ScreenHeightSource m_screenHeight;
    qreal m_contentHeight = initialContentHeight;
    bool m_measuring = false;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_list = nullptr;
    SettingsCardButton *m_launchAtStartup = nullptr;
    Corvane::SymbolIcon *m_launchIcon = nullptr;
    QLabel *m_launchText = nullptr;
    QCheckBox *m_menuBarPreview = nullptr;
    MissionControlWorkaroundToolbox *m_toolbox = nullptr;
    SwitchToggle *m_notifications = nullptr;
    SettingsCardButton *m_checkForUpdates = nullptr;
    Corvane::SymbolIcon *m_checkIcon = nullptr;
    QLabel *m_checkText = nullptr;
    QLabel *m_unavailableMessage = nullptr;
};

} // namespace QuilletKit
