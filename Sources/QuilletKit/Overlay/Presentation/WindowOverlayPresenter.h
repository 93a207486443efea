#pragma once

#include "Concurrency/Scheduler.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"
#include "QuilletKit/Overlay/Presentation/OverlayScreenSpace.h"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QWidget;

namespace QuilletKit {

class DebugOverlayPanelAPI;
class OverlayDesktop;
class OverlayPanelAPI;
class OverlayPanelFactory;
class ScreenFrameSource;
class WindowServerAPI;

// Where the drop-target panel was last left visible; none while it is hidden.
struct NativeDropPanelOutputTracker
{
    std::optional<QRectF> visibleFrame;
};

// Every window of the Mission Control overlay: one panel per labelled desktop, keyed by the desktop's id and
// reused from pass to pass while the id keeps coming back; the colour tray under the label being edited; the
// drop target beside the strip; the message panel for when the overlay cannot work; and the debug overlay.
// Each pass places, fronts, keys and hides them from the coordinator's state and the layouts, and touches only
// what changed: a steady pass creates no window, fronts none and keys none.
//
// Only the edited label's panel may become key. When an edit begun by a captured click first shows up, the
// label's text field is given the keyboard, retrying every 20 ms for at most 30 attempts while the field is not
// there yet. The presenter reads the coordinator and never writes it. Main thread only.
class WindowOverlayPresenter : public OverlayPresenting
{
public:
    using DebugLogger = std::function<void(const QString &line)>;
    // Told how many panels show when the labels first become visible, for the open-latency telemetry.
    using VisibleOverlayReport = std::function<void(int panelCount)>;

    static constexpr int focusAttemptLimit = 30;
    static constexpr Concurrency::Duration focusRetryInterval = std::chrono::milliseconds(20);

    // `scheduler` must outlive the presenter.
    WindowOverlayPresenter(std::unique_ptr<OverlayPanelFactory> panelFactory,
                           std::unique_ptr<DebugOverlayPanelAPI> debugOverlayPanelController,
                           Concurrency::Scheduler &scheduler, std::shared_ptr<const ScreenFrameSource> screens,
                           VisibleOverlayReport onOverlayVisible, DebugLogger debugLogger);
    ~WindowOverlayPresenter() override;

    // Over real windows, registered with `windowServer`, and the given debug overlay panel.
    static std::unique_ptr<WindowOverlayPresenter> create(Concurrency::Scheduler &scheduler,
                                                          std::shared_ptr<const ScreenFrameSource> screens,
                                                          std::shared_ptr<WindowServerAPI> windowServer,
                                                          std::unique_ptr<DebugOverlayPanelAPI> debugOverlayPanel,
                                                          VisibleOverlayReport onOverlayVisible,
                                                          DebugLogger debugLogger);
    // Over in-memory panels and a debug overlay that does nothing; no telemetry, no logger.
    static std::unique_ptr<WindowOverlayPresenter> create_null(Concurrency::Scheduler &scheduler,
                                                               std::shared_ptr<const ScreenFrameSource> screens = {});

    std::shared_ptr<const NativeDropPanelOutputTracker> track_nativeDropPanel() const { return m_nativeDropOutput; }

    void showNativeDropTarget(const std::optional<QRectF> &frame) override;
    void hideAll() override;
    void syncOverlay(OverlayCoordinator &coordinator, const QList<OverlayDesktopLayout> &layouts) override;

    // The first text field below `view`, depth first, that is shown, editable and enabled.
    static QLineEdit *firstEditableTextField(QWidget *view);

private:
    struct PanelPresentationState
    {
        QRectF frame;
        bool isEditing = false;
    };

    void hideDesktopPanels();
    void clearFocusedEditToken();
    void showUnavailablePanel(const QString &message, OverlayCoordinator &coordinator);
    std::shared_ptr<OverlayPanelAPI> configuredUnavailablePanel(OverlayCoordinator &coordinator);
    std::shared_ptr<OverlayPanelAPI> configuredDesktopPanel(const QString &id);
    void syncDesktopPanels(OverlayCoordinator &coordinator, const QList<OverlayDesktopLayout> &layouts);
    void presentDesktopPanel(OverlayCoordinator &coordinator, const OverlayDesktopLayout &layout, int layoutCount);
    void retireDesktopPanel(const QString &id, const std::optional<QString> &editedPanelID);
    void syncColorTray(OverlayCoordinator &coordinator, const QList<OverlayDesktopLayout> &layouts);
    void syncDebugOverlay(OverlayCoordinator &coordinator);
    void installOverlayView(OverlayPanelAPI &panel, OverlayCoordinator &coordinator,
                            const std::optional<QList<OverlayDesktopLayout>> &layouts,
                            const std::optional<QString> &unavailableMessage);
    void focusEditableTextField(const std::shared_ptr<OverlayPanelAPI> &panel, const OverlayDesktop &desktop,
                                OverlayCoordinator &coordinator);
    void runFocusAttempt(int attempt, qint64 token, bool missedAtRequest, const QString &traceID,
                         std::weak_ptr<OverlayPanelAPI> panel, QPointer<OverlayCoordinator> coordinator);
    void reportVisibleOverlay(int panelCount);
    void trace(const QString &line) const;

    QHash<QString, std::shared_ptr<OverlayPanelAPI>> m_desktopPanels;
    QHash<QString, PanelPresentationState> m_desktopPanelPresentationStates;
    std::optional<qint64> m_focusedEditToken;
    Concurrency::TaskHandle m_focusTask;
    std::shared_ptr<OverlayPanelAPI> m_unavailablePanel;
    std::shared_ptr<OverlayPanelAPI> m_nativeDropPanel;
    std::shared_ptr<NativeDropPanelOutputTracker> m_nativeDropOutput = std::make_shared<NativeDropPanelOutputTracker>();
    std::shared_ptr<OverlayPanelAPI> m_colorTrayPanel;
    std::unique_ptr<DebugOverlayPanelAPI> m_debugOverlayPanelController;
    VisibleOverlayReport m_onOverlayVisible;
    DebugLogger m_debugLogger;
    std::unique_ptr<OverlayPanelFactory> m_panelFactory;
    Concurrency::Scheduler &m_scheduler;
    std::shared_ptr<const ScreenFrameSource> m_screens;
    // Read once per pass.
    OverlayScreenSpace m_screenSpace;
};

} // namespace QuilletKit
