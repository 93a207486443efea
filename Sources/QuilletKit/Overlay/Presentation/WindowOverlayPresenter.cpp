/*
 * Keeps the overlay's windows in step with an OverlayCoordinator, one pass per syncOverlay call. A
 * pass hides everything when the coordinator is not visible. Otherwise it refreshes the screen
 * space and either shows only the message panel or presents the desktop panels, the colour tray
 * and the debug overlay. Panels come lazily from the factory and are cached by id, and a stored
 * frame and edit flag per desktop decide whether a panel is fronted or made key. Giving the
 * keyboard to a label's text field runs as scheduled attempts that share one task handle;
 * clearFocusedEditToken and the destructor cancel it.
 */
#include "QuilletKit/Overlay/Presentation/WindowOverlayPresenter.h"

#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayRowLayout.h"
#include "QuilletKit/Overlay/Presentation/DebugOverlayPanelAPI.h"
#include "QuilletKit/Overlay/Presentation/NativeDropTargetView.h"
#include "QuilletKit/Overlay/Presentation/OverlayPanelAPI.h"
#include "QuilletKit/Overlay/Presentation/OverlayPanelFactory.h"
#include "QuilletKit/Overlay/Presentation/OverlayView.h"
#include "QuilletKit/Overlay/Presentation/StubbedOverlayPanelFactory.h"
#include "QuilletKit/Overlay/Presentation/SystemOverlayPanelFactory.h"
#include "QuilletKit/Platform/ScreenFrameSource.h"
#include "QuilletKit/Platform/ScreenGeometry.h"
#include "QuilletKit/Platform/ValueHashing.h"
#include "QuilletKit/SharedUI/DesktopColorSwatchTray.h"

#include <QLineEdit>

namespace QuilletKit {

namespace {

// Renders an activation token for trace lines: 42 gives "42", no token gives "nil".
QString tokenText(const std::optional<qint64> &token)
{
    return token ? QString::number(*token) : QStringLiteral("nil");
}

// Without a main screen the message is placed as if on a small one at the origin.
const QRectF fallbackMainScreenVisibleFrame(0, 0, 1280, 720);
// Ids handed to makeDesktopPanel for the tray and the drop target; those panels live in their own
// members, never in m_desktopPanels.
const QString colorTrayPanelID = QStringLiteral("color-tray");
const QString nativeDropPanelID = QStringLiteral("native-drop");

} // namespace

// With no screen source, an empty StubbedScreenSource is used instead, so m_screens is never null
// and the later dereferences of it hold.
WindowOverlayPresenter::WindowOverlayPresenter(std::unique_ptr<OverlayPanelFactory> panelFactory,
                                               std::unique_ptr<DebugOverlayPanelAPI> debugOverlayPanelController,
                                               Concurrency::Scheduler &scheduler,
                                               std::shared_ptr<const ScreenFrameSource> screens,
                                               VisibleOverlayReport onOverlayVisible, DebugLogger debugLogger)
    : m_debugOverlayPanelController(std::move(debugOverlayPanelController))
    , m_onOverlayVisible(std::move(onOverlayVisible))
    , m_debugLogger(std::move(debugLogger))
    , m_panelFactory(std::move(panelFactory))
    , m_scheduler(scheduler)
    , m_screens(screens ? std::move(screens) : std::make_shared<StubbedScreenSource>(QList<QRectF>()))
{
    // Both are dereferenced without checks in every pass and in hideAll.
    Q_ASSERT(m_panelFactory);
    Q_ASSERT(m_debugOverlayPanelController);
}

WindowOverlayPresenter::~WindowOverlayPresenter()
{
    // Attempts capture the presenter.
    m_focusTask.cancel();
}

// Real panels come from a SystemOverlayPanelFactory built over `windowServer`.
std::unique_ptr<WindowOverlayPresenter>
WindowOverlayPresenter::create(Concurrency::Scheduler &scheduler, std::shared_ptr<const ScreenFrameSource> screens,
                               std::shared_ptr<WindowServerAPI> windowServer,
                               std::unique_ptr<DebugOverlayPanelAPI> debugOverlayPanel,
                               VisibleOverlayReport onOverlayVisible, DebugLogger debugLogger)
{
    return std::make_unique<WindowOverlayPresenter>(std::make_unique<SystemOverlayPanelFactory>(std::move(windowServer)),
                                                    std::move(debugOverlayPanel), scheduler, std::move(screens),
                                                    std::move(onOverlayVisible), std::move(debugLogger));
}

// The empty callbacks make reportVisibleOverlay and trace do nothing.
std::unique_ptr<WindowOverlayPresenter>
WindowOverlayPresenter::create_null(Concurrency::Scheduler &scheduler, std::shared_ptr<const ScreenFrameSource> screens)
{
    return std::make_unique<WindowOverlayPresenter>(std::make_unique<StubbedOverlayPanelFactory>(),
                                                    std::make_unique<StubbedDebugOverlayPanel>(), scheduler,
                                                    std::move(screens), VisibleOverlayReport(), DebugLogger());
}

void WindowOverlayPresenter::syncOverlay(OverlayCoordinator &coordinator, const QList<OverlayDesktopLayout> &layouts)
{
    if (!coordinator.isVisible()) {
        hideAll();
        return;
    }
    // Refreshed before any panel is placed; the not-visible branch above leaves the previous value
    // in place.
    m_screenSpace = OverlayScreenSpace::fromScreens(*m_screens);
    // With a message, the desktop panels and the tray are released, not merely hidden, and only
    // the message panel shows; the debug overlay is not synced on this path.
    if (const std::optional<QString> &message = coordinator.unavailableMessage()) {
        hideDesktopPanels();
        showUnavailablePanel(*message, coordinator);
        return;
    }
    // Leaving the unavailable state hides the message panel but keeps it for reuse.
    if (m_unavailablePanel) {
        m_unavailablePanel->orderOut();
    }
    syncDesktopPanels(coordinator, layouts);
    syncColorTray(coordinator, layouts);
    syncDebugOverlay(coordinator);
}

void WindowOverlayPresenter::hideAll()
{
    // Goes through showNativeDropTarget so the tracker's visibleFrame is cleared as well.
    showNativeDropTarget(std::nullopt);
    hideDesktopPanels();
    if (m_unavailablePanel) {
        m_unavailablePanel->orderOut();
    }
    m_debugOverlayPanelController->hide();
}

// The tray and desktop panels are dropped, so the next visible pass finds no stored state and
// treats each desktop as "created". Any pending focus attempt is cancelled too.
void WindowOverlayPresenter::hideDesktopPanels()
{
    if (m_colorTrayPanel) {
        m_colorTrayPanel->orderOut();
        m_colorTrayPanel.reset();
    }
    for (const std::shared_ptr<OverlayPanelAPI> &panel : std::as_const(m_desktopPanels)) {
        panel->orderOut();
    }
    m_desktopPanels.clear();
    m_desktopPanelPresentationStates.clear();
    clearFocusedEditToken();
}

void WindowOverlayPresenter::clearFocusedEditToken()
{
    // Cancelling and then resetting the handle leaves no retry to reach the panel; clearing the
    // token makes any later token count as a new focus request.
    m_focusTask.cancel();
    m_focusTask = {};
    m_focusedEditToken.reset();
}

void WindowOverlayPresenter::showUnavailablePanel(const QString &message, OverlayCoordinator &coordinator)
{
    const std::shared_ptr<OverlayPanelAPI> panel = configuredUnavailablePanel(coordinator);
    const QRectF visible = m_screenSpace.mainScreenVisibleFrame().value_or(fallbackMainScreenVisibleFrame);
    // A 300 by 72 box centred on the visible frame, its y 110 below maxY. On the 1280 by 720
    // fallback: x = 640 - 150 = 490, y = 720 - 110 = 610.
    QRectF content(ScreenGeometry::midX(visible) - 150, ScreenGeometry::maxY(visible) - 110, 300, 72);
    if (m_screenSpace.hasScreen()) {
        content = m_screenSpace.raisedByTopInset(content);
    }
    panel->setFrame(panel->frameRect(content), m_screenSpace);
    installOverlayView(*panel, coordinator, std::nullopt, message);
    panel->orderFrontRegardless();
    // Reports one panel on every pass that shows the message, not only the first.
    reportVisibleOverlay(1);
}

std::shared_ptr<OverlayPanelAPI> WindowOverlayPresenter::configuredUnavailablePanel(OverlayCoordinator &coordinator)
{
    // Built once; the view is installed empty here and showUnavailablePanel then hands it the
    // message through the same view.
    if (!m_unavailablePanel) {
        m_unavailablePanel = m_panelFactory->makeUnavailablePanel();
        installOverlayView(*m_unavailablePanel, coordinator, std::nullopt, std::nullopt);
    }
    return m_unavailablePanel;
}

std::shared_ptr<OverlayPanelAPI> WindowOverlayPresenter::configuredDesktopPanel(const QString &id)
{
    // operator[] inserts an empty entry for an unknown id, which is filled from the factory right
    // below.
    std::shared_ptr<OverlayPanelAPI> &panel = m_desktopPanels[id];
    if (!panel) {
        panel = m_panelFactory->makeDesktopPanel(id, m_debugLogger);
    }
    return panel;
}

void WindowOverlayPresenter::syncDesktopPanels(OverlayCoordinator &coordinator,
                                               const QList<OverlayDesktopLayout> &layouts)
{
    std::optional<QString> editedPanelID;
    if (const std::optional<DesktopIdentity> &edited = coordinator.activeEditIdentity()) {
        // The id an edited desktop's panel carries; retiring a panel with this id also drops the
        // focus token.
        editedPanelID = QStringLiteral("resolved-") + edited->rawValue();
    }
    // The pointers point into `layouts` and are valid only during this call; for a duplicate id
    // the later layout replaces the earlier one.
    QHash<QString, const OverlayDesktopLayout *> layoutsByID;
    layoutsByID.reserve(layouts.size());
    for (const OverlayDesktopLayout &layout : layouts) {
        layoutsByID.insert(layout.id(), &layout);
    }

    // Every coordinator desktop is either presented or retired. The count passed is the number of
    // layouts, not of desktops.
    for (const OverlayDesktop &desktop : coordinator.desktops()) {
        if (const OverlayDesktopLayout *layout = layoutsByID.value(desktop.id())) {
            presentDesktopPanel(coordinator, *layout, int(layouts.size()));
        } else {
            retireDesktopPanel(desktop.id(), editedPanelID);
        }
    }

    // Once no edit activation token is active, focus state is cleared even if no layout reached
    // presentDesktopPanel.
    if (!coordinator.activeEditActivationToken()) {
        clearFocusedEditToken();
    }

    // Panels whose id has no layout are collected first, because retireDesktopPanel removes
    // entries from m_desktopPanels and would break this iteration.
    QStringList stale;
    for (auto it = m_desktopPanels.cbegin(); it != m_desktopPanels.cend(); ++it) {
        if (!layoutsByID.contains(it.key())) {
            stale.append(it.key());
        }
    }
    for (const QString &id : std::as_const(stale)) {
        retireDesktopPanel(id, editedPanelID);
    }
}

void WindowOverlayPresenter::presentDesktopPanel(OverlayCoordinator &coordinator, const OverlayDesktopLayout &layout,
                                                 int layoutCount)
{
    const QString &id = layout.id();
    // The state from the previous pass; none means the panel has not been presented since it was
    // last retired or cleared.
    const auto stored = m_desktopPanelPresentationStates.constFind(id);
    const bool isNew = stored == m_desktopPanelPresentationStates.cend();
    const bool moved = isNew || !exactlyEqual(stored->frame, layout.panelFrame);
    const bool editModeChanged = isNew || stored->isEditing != layout.isEditing;
    // Both parts already include isNew, so this is simply moved or editModeChanged.
    const bool changed = isNew || moved || editModeChanged;
    const std::shared_ptr<OverlayPanelAPI> panel = configuredDesktopPanel(id);

    // Only an editing panel may take key status.
    panel->setAllowsKeyWindowParticipation(layout.isEditing);

    QRectF content = layout.panelFrame;
    if (m_screenSpace.hasScreen()) {
        content = m_screenSpace.raisedByTopInset(content);
    }
    // The frame is set on every pass, changed or not.
    panel->setFrame(panel->frameRect(content), m_screenSpace);

    bool focusRequested = false;
    // A token counts as a focus request only when it differs from the last one focused, so later
    // passes of the same edit request nothing.
    if (layout.isEditing) {
        const std::optional<qint64> &token = coordinator.activeEditActivationToken();
        if (!token) {
            clearFocusedEditToken();
        } else if (token != m_focusedEditToken) {
            m_focusedEditToken = token;
            focusRequested = true;
        }
        // An edit begun with the label's own toggle focuses its field by itself.
        if (focusRequested &&
            coordinator.activeEditActivationSource() == OverlayEditingActivationSource::pointerCapture) {
            focusEditableTextField(panel, layout.desktop, coordinator);
        }
    }

    // The view gets this single layout on every pass.
    installOverlayView(*panel, coordinator, QList<OverlayDesktopLayout>{layout}, std::nullopt);

    // Used only when something changed; created outranks frame-changed, which outranks
    // edit-mode-changed.
    const QString changeReason = isNew   ? QStringLiteral("created")
                                 : moved ? QStringLiteral("frame-changed")
                                         : QStringLiteral("edit-mode-changed");
    if (layout.isEditing) {
        // A key panel that only moved, or did not change at all, is left as it is.
        if (isNew || editModeChanged || focusRequested || !panel->isKeyWindow()) {
            // For an unchanged panel the reason says why it is keyed again: hidden, a new focus
            // token, or, failing both, that it had lost key status.
            const QString reason = changed               ? changeReason
                                   : !panel->isVisible() ? QStringLiteral("was-hidden")
                                   : focusRequested      ? QStringLiteral("focus-request")
                                                         : QStringLiteral("editing-sync");
            trace(QStringLiteral("[panel] make-key id=") + id + QStringLiteral(" token=") +
                  tokenText(coordinator.activeEditActivationToken()) + QStringLiteral(" reason=") + reason);
            panel->makeKeyAndOrderFront();
            // Passes the total layout count to the visible-overlay callback.
            reportVisibleOverlay(layoutCount);
        }
    } else {
        // Giving up key status means leaving the screen for a moment; the panel is fronted again below.
        if (panel->isKeyWindow() || panel->isMainWindow()) {
            trace(QStringLiteral("[panel] release-key id=") + id + QStringLiteral(" reason=edit-ended"));
            panel->orderOut();
        }
        // A non-editing panel is fronted only when it changed or is not visible, so a steady pass
        // fronts nothing.
        if (changed || !panel->isVisible()) {
            const QString reason = changed ? changeReason : QStringLiteral("was-hidden");
            trace(QStringLiteral("[panel] front-apply id=") + id + QStringLiteral(" reason=") + reason);
            panel->orderFrontRegardless();
            reportVisibleOverlay(layoutCount);
        }
    }

    // Recorded last, so the next pass compares against what was just applied.
    m_desktopPanelPresentationStates.insert(id, {layout.panelFrame, layout.isEditing});
}

void WindowOverlayPresenter::retireDesktopPanel(const QString &id, const std::optional<QString> &editedPanelID)
{
    // The focus token is dropped only for the edited desktop's panel.
    if (editedPanelID == id) {
        clearFocusedEditToken();
    }
    if (const std::shared_ptr<OverlayPanelAPI> panel = m_desktopPanels.value(id)) {
        panel->orderOut();
    }
    // Removing both entries makes a desktop that returns count as new.
    m_desktopPanels.remove(id);
    m_desktopPanelPresentationStates.remove(id);
}

void WindowOverlayPresenter::syncColorTray(OverlayCoordinator &coordinator, const QList<OverlayDesktopLayout> &layouts)
{
    // The tray follows the first editing layout in list order.
    const auto editing = std::find_if(layouts.cbegin(), layouts.cend(),
                                      [](const OverlayDesktopLayout &layout) { return layout.isEditing; });
    if (editing == layouts.cend()) {
        // With no edit, the tray panel is released, so the next edit builds a new one.
        if (m_colorTrayPanel) {
            m_colorTrayPanel->orderOut();
            m_colorTrayPanel.reset();
        }
        return;
    }
    if (!m_colorTrayPanel) {
        m_colorTrayPanel = m_panelFactory->makeDesktopPanel(colorTrayPanelID, m_debugLogger);
    }

    // One tray per panel, brought up to date on every pass rather than rebuilt.
    const QString &selectedSlotID = editing->desktop.colorSelection().slotID;
    // A fresh panel, or one holding some other view, gets a new tray.
    auto *tray = qobject_cast<DesktopColorSwatchTray *>(m_colorTrayPanel->contentView());
    if (!tray) {
        tray = new DesktopColorSwatchTray(coordinator.palette(), selectedSlotID, int(OverlayRowLayout::colorSwatchSize),
                                          {});
        // Swatch clicks are the pointer tap's to resolve, never the tray's.
        tray->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_colorTrayPanel->setContentView(tray);
    } else {
        tray->setDesktopPalette(coordinator.palette());
        tray->setSelectedSlotID(selectedSlotID);
    }
    // toSize rounds the frame's size to whole pixels.
    tray->resize(editing->colorTrayFrame.size().toSize());

    QRectF content = editing->colorTrayFrame;
    if (m_screenSpace.hasScreen()) {
        content = m_screenSpace.raisedByTopInset(content);
    }
    m_colorTrayPanel->setFrame(m_colorTrayPanel->frameRect(content), m_screenSpace);
    // Fronted on every pass while an edit lasts, without the change check the desktop panels use.
    m_colorTrayPanel->orderFrontRegardless();
}

void WindowOverlayPresenter::syncDebugOverlay(OverlayCoordinator &coordinator)
{
    const std::optional<MissionControlDebugOverlaySnapshot> &snapshot = coordinator.missionControlDebugSnapshot();
    // All three must hold; turning the setting off or losing the snapshot hides the overlay on the
    // next pass.
    if (coordinator.isMissionControlDebugOverlayEnabled() && coordinator.isVisible() && snapshot) {
        m_debugOverlayPanelController->present(*snapshot);
    } else {
        m_debugOverlayPanelController->hide();
    }
}

void WindowOverlayPresenter::showNativeDropTarget(const std::optional<QRectF> &frame)
{
    if (!frame) {
        if (m_nativeDropPanel && m_nativeDropPanel->isVisible()) {
            m_nativeDropPanel->orderOut();
        }
        // Cleared even when no drop panel was ever made.
        m_nativeDropOutput->visibleFrame.reset();
        return;
    }
    if (!m_nativeDropPanel) {
        // Made once and kept: later calls only move, front or hide it.
        m_nativeDropPanel = m_panelFactory->makeDesktopPanel(nativeDropPanelID, m_debugLogger);
        // The drag under the target goes on to Mission Control.
        m_nativeDropPanel->setIgnoresMouseEvents(true);
        m_nativeDropPanel->setContentView(new NativeDropTargetView);
    }
    // Used as the window frame as it is: the drop frame is not a label's and needs no menu-bar raise.
    if (!exactlyEqual(m_nativeDropPanel->frame(), *frame)) {
        // Screen space is read here rather than taken from m_screenSpace, since this can be called
        // outside syncOverlay.
        m_nativeDropPanel->setFrame(*frame, OverlayScreenSpace::fromScreens(*m_screens));
    }
    if (!m_nativeDropPanel->isVisible()) {
        m_nativeDropPanel->orderFrontRegardless();
    }
    // The tracker keeps the frame only if the panel did end up visible.
    m_nativeDropOutput->visibleFrame = m_nativeDropPanel->isVisible() ? frame : std::nullopt;
}

void WindowOverlayPresenter::installOverlayView(OverlayPanelAPI &panel, OverlayCoordinator &coordinator,
                                                const std::optional<QList<OverlayDesktopLayout>> &layouts,
                                                const std::optional<QString> &unavailableMessage)
{
    // A panel keeps its view, and the view its label, from pass to pass: only the content is handed over.
    if (auto *view = qobject_cast<OverlayView *>(panel.contentView())) {
        // Returning here keeps the existing view, and with it the label and any text field it
        // holds.
        view->setContent(layouts, unavailableMessage);
        return;
    }
    // Used when the panel has no content view or one that is not an OverlayView.
    panel.setContentView(new OverlayView(coordinator, m_scheduler, layouts, unavailableMessage));
}

void WindowOverlayPresenter::focusEditableTextField(const std::shared_ptr<OverlayPanelAPI> &panel,
                                                    const OverlayDesktop &desktop, OverlayCoordinator &coordinator)
{
    const std::optional<DesktopIdentity> &identity = desktop.identity().identity();
    const QString traceID = identity ? identity->rawValue() : desktop.id();
    // Nothing is scheduled without a token; presentDesktopPanel sets one just before it calls
    // here.
    if (!m_focusedEditToken) {
        return;
    }
    const qint64 token = *m_focusedEditToken;
    // A new request replaces any earlier chain, so only one chain of attempts runs at a time.
    m_focusTask.cancel();

    // On the pass that begins an edit the panel still shows the label from before: the field comes later.
    const bool missedAtRequest = !firstEditableTextField(panel->contentView());
    if (missedAtRequest) {
        trace(QStringLiteral("[edit] native-focus-miss id=") + traceID + QStringLiteral(" reason=textFieldMissing"));
    }
    // The first attempt is posted rather than run inline. The weak pointer ends the chain once the
    // panel is released; the QPointer ends it once the coordinator is destroyed.
    m_focusTask =
        m_scheduler.post([this, token, missedAtRequest, traceID, weakPanel = std::weak_ptr<OverlayPanelAPI>(panel),
                          guard = QPointer<OverlayCoordinator>(&coordinator)] {
            runFocusAttempt(1, token, missedAtRequest, traceID, weakPanel, guard);
        });
}

void WindowOverlayPresenter::runFocusAttempt(int attempt, qint64 token, bool missedAtRequest, const QString &traceID,
                                             std::weak_ptr<OverlayPanelAPI> weakPanel,
                                             QPointer<OverlayCoordinator> coordinator)
{
    // A changed or absent token means the edit ended or a newer one began, so this chain stops.
    if (!coordinator || coordinator->activeEditActivationToken() != token) {
        return;
    }
    const std::shared_ptr<OverlayPanelAPI> panel = weakPanel.lock();
    if (!panel) {
        return;
    }
    if (QLineEdit *field = firstEditableTextField(panel->contentView())) {
        // A found field ends the chain whether it accepts first-responder status or not.
        if (panel->makeFirstResponder(field)) {
            // Typing goes on after the name rather than replacing it.
            field->deselect();
            // Puts the cursor after the last character: "Work" gives position 4.
            field->setCursorPosition(int(field->text().size()));
            trace(QStringLiteral("[edit] ") +
                  (attempt == 1 && !missedAtRequest ? QStringLiteral("native-focus-applied")
                                                    : QStringLiteral("focus-recovered")) +
                  QStringLiteral(" id=") + traceID);
        } else {
            trace(QStringLiteral("[edit] native-focus-miss id=") + traceID +
                  QStringLiteral(" reason=firstResponderRejected"));
        }
        return;
    }
    // The missing field is logged once: at request time if it was missing then, otherwise on the
    // first attempt.
    if (attempt == 1 && !missedAtRequest) {
        trace(QStringLiteral("[edit] native-focus-miss id=") + traceID + QStringLiteral(" reason=textFieldMissing"));
    }
    // Attempts run from 1 to 30; with 20 ms between them the last comes 29 × 20 = 580 ms after the
    // first.
    if (attempt >= focusAttemptLimit) {
        return;
    }
    // Reassigning the handle keeps cancel() aimed at the latest pending retry.
    m_focusTask = m_scheduler.after(focusRetryInterval, [=, this] {
        runFocusAttempt(attempt + 1, token, missedAtRequest, traceID, weakPanel, coordinator);
    });
}

QLineEdit *WindowOverlayPresenter::firstEditableTextField(QWidget *view)
{
    if (!view) {
        return nullptr;
    }
    // The view itself is tested first, then its children in children() order, depth first.
    if (auto *field = qobject_cast<QLineEdit *>(view); field && !field->isReadOnly() && field->isEnabled()) {
        return field;
    }
    for (QObject *child : view->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // A field taken off screen is not the label's field; a window of its own is not part of this view.
        const bool takenOffScreen =
            widget && widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (!widget || widget->isWindow() || takenOffScreen) {
            continue;
        }
        if (QLineEdit *field = firstEditableTextField(widget)) {
            return field;
        }
    }
    return nullptr;
}

void WindowOverlayPresenter::reportVisibleOverlay(int panelCount)
{
    // An empty callback is skipped, as in create_null.
    if (m_onOverlayVisible) {
        m_onOverlayVisible(panelCount);
    }
}

void WindowOverlayPresenter::trace(const QString &line) const
{
    // Without a logger, trace lines are dropped.
    if (m_debugLogger) {
        m_debugLogger(line);
    }
}

} // namespace QuilletKit
