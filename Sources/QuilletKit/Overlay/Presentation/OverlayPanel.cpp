#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"

#include "QuilletKit/Overlay/Presentation/OverlayScreenSpace.h"
#include "QuilletKit/Overlay/Presentation/OverlayWindowEvents.h"
#include "QuilletKit/Overlay/Presentation/WindowSystemTranslucency.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <utility>

namespace QuilletKit {

OverlayPanel::OverlayPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                          Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(false);
}

OverlayPanel::~OverlayPanel() = default;

void OverlayPanel::setAllowsKeyWindowParticipation(bool allows)
{
    if (m_allowsKeyWindowParticipation == allows) {
        return;
    }
    m_allowsKeyWindowParticipation = allows;
    setWindowFlagQuietly(Qt::WindowDoesNotAcceptFocus, !allows);
}

void OverlayPanel::setShapedByMask(bool shaped)
{
    if (m_shapedByMask == shaped) {
        return;
    }
    m_shapedByMask = shaped;
    // Without a compositor the server shows a window with alpha as if opaque and ignores its shape: a shaped panel
    // is an opaque window on a dark ground, which suits the translucent dark colours drawn on it. The visual is
    // chosen when the native window is made, so this is set before anything makes it (showing the panel, or
    // registering it with the window server). Qt takes a translucent window to need no background of its own and
    // keeps that when translucency goes: a shaped panel must fill its dark ground at every paint, or what it
    // painted before (a longer name, another label's) shows through the translucent colours drawn over it.
    setAttribute(Qt::WA_TranslucentBackground, !shaped);
    setAttribute(Qt::WA_NoSystemBackground, !shaped);
    if (shaped) {
        QPalette dark = palette();
        dark.setColor(QPalette::Window, Qt::black);
        setPalette(dark);
        scheduleShapeUpdate();
    } else {
        setPalette(QPalette());
        forgetOutline();
    }
}

void OverlayPanel::forgetOutline()
{
    clearMask();
    if (QWindow *window = windowHandle(); window && window->handle() && !m_nativeShape.isEmpty()) {
        WindowSystemTranslucency::clearShape(window);
    }
    m_nativeShape = QRegion();
    if (m_shapedByMask) {
        scheduleShapeUpdate();
    }
}

namespace {

// Work the panels put off to later turns of the event loop: painting a window the window system has just exposed,
// and taking an outline. Many labels shown at once are exposed together; painted, and outlined, in one stretch they
// would hold the loop for all of them. A few milliseconds' worth is done per turn, in the order asked, so that
// requests and window-system events in between wait no longer than that.
class DeferredPanelWork
{
public:
    using Work = void (OverlayPanel::*)();

    static DeferredPanelWork &instance()
    {
        static DeferredPanelWork queue;
        return queue;
    }

    void add(OverlayPanel *panel, Work work)
    {
        m_waiting.push_back({QPointer<OverlayPanel>(panel), work});
        if (!m_turnScheduled) {
            scheduleTurn();
        }
    }

private:
    struct Entry
    {
        QPointer<OverlayPanel> panel;
        Work work;
    };

    static constexpr qint64 budgetPerTurnNs = 4'000'000;

    void scheduleTurn()
    {
        m_turnScheduled = true;
        QTimer::singleShot(0, qApp, [this] { runTurn(); });
    }

    void runTurn()
    {
        m_turnScheduled = false;
        QElapsedTimer clock;
        clock.start();
        while (!m_waiting.empty() && clock.nsecsElapsed() < budgetPerTurnNs) {
            const Entry entry = m_waiting.front();
            m_waiting.pop_front();
            if (OverlayPanel *panel = entry.panel) {
                (panel->*entry.work)();
            }
        }
        if (!m_waiting.empty()) {
            scheduleTurn();
        }
    }

    std::deque<Entry> m_waiting;
    bool m_turnScheduled = false;
};

} // namespace

void OverlayPanel::scheduleShapeUpdate()
{
    if (m_shapeUpdatePending) {
        return;
    }
    m_shapeUpdatePending = true;
    DeferredPanelWork::instance().add(this, &OverlayPanel::updateShapeMask);
}

bool OverlayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Expose || watched != windowHandle() || m_deliveringExpose ||
        !windowHandle()->isExposed()) {
        return QWidget::eventFilter(watched, event);
    }
    if (!m_exposePending) {
        m_exposePending = true;
        DeferredPanelWork::instance().add(this, &OverlayPanel::deliverExpose);
    }
    return true;
}

void OverlayPanel::deliverExpose()
{
    if (!std::exchange(m_exposePending, false)) {
        return;
    }
    QWindow *window = windowHandle();
    if (!window || !window->isExposed()) {
        return;
    }
    // The whole window: a label is small, and whatever was exposed meanwhile is in it.
    QExposeEvent expose(QRegion(QRect(QPoint(), window->size())));
    m_deliveringExpose = true;
    QCoreApplication::sendEvent(window, &expose);
    m_deliveringExpose = false;
}

void OverlayPanel::updateShapeMask()
{
    if (!std::exchange(m_shapeUpdatePending, false)) {
        return;
    }
    if (!m_shapedByMask || size().isEmpty() || !m_contentView) {
        return;
    }
    QImage painted(size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    // The content, not the panel, is rendered: the panel's own rendering is clipped by its current mask, and content
    // that grew (a tray that opened) must widen it again.
    m_contentView->render(&painted, m_contentView->pos(), QRegion(), QWidget::DrawChildren);
    // Row by row, the runs of visible pixels; a row with the same runs as the one above widens that band instead.
    // Faint anti-aliased edge pixels would show as dark fringes over a black background: they stay outside.
    constexpr int visibleAlpha = 0x40;
    QList<QRect> rects;
    QList<QRect> previousRow;
    QList<QRect> row;
    const auto closeBand = [&rects, &previousRow] { rects.append(previousRow); };
    for (int y = 0; y < painted.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
        row.clear();
        for (int x = 0; x < painted.width();) {
            while (x < painted.width() && qAlpha(line[x]) < visibleAlpha) {
                ++x;
            }
            const int start = x;
            while (x < painted.width() && qAlpha(line[x]) >= visibleAlpha) {
                ++x;
            }
            if (x > start) {
                row.append(QRect(start, y, x - start, 1));
            }
        }
        const bool sameRuns =
            row.size() == previousRow.size() &&
            std::equal(row.cbegin(), row.cend(), previousRow.cbegin(),
                       [](const QRect &a, const QRect &b) { return a.left() == b.left() && a.right() == b.right(); });
        if (sameRuns && !row.isEmpty()) {
            for (QRect &band : previousRow) {
                band.setBottom(y);
            }
            continue;
        }
        closeBand();
        previousRow.swap(row);
    }
    closeBand();
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    if (region != mask()) {
        setMask(region);
    }
    QWindow *window = windowHandle();
    // The window system keeps a window's shape while the window lives, hidden or not: only a changed outline, or
    // another native window, is sent again.
    if (window && window->handle() && (region != m_nativeShape || window->winId() != m_nativeShapeWindow) &&
        WindowSystemTranslucency::applyShape(window, region)) {
        m_nativeShape = region;
        m_nativeShapeWindow = window->winId();
    }
}

void OverlayPanel::setIgnoresMouseEvents(bool ignores)
{
    if (m_ignoresMouseEvents == ignores) {
        return;
    }
    m_ignoresMouseEvents = ignores;
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    setWindowFlagQuietly(Qt::WindowTransparentForInput, ignores);
}

void OverlayPanel::setWindowFlagQuietly(Qt::WindowType flag, bool on)
{
    // setWindowFlags() would hide a shown panel; these flags only change how the window server treats it, so
    // they go to the native window directly and the widget merely records them.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(flag, on);
    overrideWindowFlags(flags);
    if (QWindow *window = windowHandle()) {
        window->setFlags(flags);
    }
}

void OverlayPanel::setContentView(QWidget *view)
{
    if (m_contentView == view) {
        return;
    }
    if (m_contentView) {
        // The old content may be the sender of the very signal that led here.
        m_contentView->hide();
        m_contentView->deleteLater();
    }
    m_contentView = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
}

void OverlayPanel::resetForReuse()
{
    hide();
    setContentView(nullptr);
    m_debugID = QStringLiteral("unknown");
    m_debugLogger = {};
    setAllowsKeyWindowParticipation(false);
    setIgnoresMouseEvents(false);
    m_frame = QRectF();
}

bool OverlayPanel::isKeyWindow() const
{
    const QWindow *window = windowHandle();
    return window && QGuiApplication::focusWindow() == window;
}

void OverlayPanel::setFrame(const QRectF &frame, const OverlayScreenSpace &screens)
{
    m_frame = frame;
    const QRect geometry = screens.toQtWindowGeometry(frame);
    // A hidden panel of another size shows another label next: the outline it holds is not that label's. A shown
    // one keeps it until its content has painted at the new size.
    if (m_shapedByMask && !isVisible() && geometry.size() != size()) {
        forgetOutline();
    }
    setGeometry(geometry);
}

void OverlayPanel::showOnce()
{
    if (isVisible()) {
        return;
    }
    winId();
    OverlayWindowEvents::aboutToShow(windowHandle());
    // Its exposure is painted in a later turn of the event loop (eventFilter()).
    windowHandle()->installEventFilter(this);
    show();
    // Showing posts every widget of the panel a request to repaint itself, and the window is marked for a whole
    // first paint. When the window's exposure is handled before those requests, it paints everything and the
    // requests then paint it all a second time; taken now, while the whole window is still to be painted, they add
    // nothing.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateLater);
    for (QWidget *child : findChildren<QWidget *>()) {
        QCoreApplication::sendPostedEvents(child, QEvent::UpdateLater);
    }
}

void OverlayPanel::makeKeyAndOrderFront()
{
    showOnce();
    raise();
    if (m_allowsKeyWindowParticipation) {
        activateWindow();
    }
}

void OverlayPanel::orderOut()
{
    hide();
}

void OverlayPanel::orderFrontRegardless()
{
    showOnce();
    raise();
}

bool OverlayPanel::makeFirstResponder(QWidget *responder)
{
    if (!responder || responder->window() != this || !responder->isEnabled() ||
        responder->focusPolicy() == Qt::NoFocus) {
        return false;
    }
    // While the panel is not active yet this picks the widget that gets the keyboard once it is.
    responder->setFocus(Qt::OtherFocusReason);
    return true;
}

bool OverlayPanel::event(QEvent *event)
{
    if (m_shapedByMask && event->type() == QEvent::UpdateRequest) {
        // Content that grew beyond the current shape is not painted through it, yet must widen it; a request the
        // window system is not ready to show paints nothing and leaves the outline as it is.
        if (const QWindow *window = windowHandle(); window && window->isExposed()) {
            scheduleShapeUpdate();
        }
        return QWidget::event(event);
    }
    if (event->type() == QEvent::WindowActivate) {
        trace("became-key");
        trace("became-main");
    } else if (event->type() == QEvent::WindowDeactivate) {
        trace("resigned-key");
        trace("resigned-main");
    }
    return QWidget::event(event);
}

void OverlayPanel::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // What was just painted may have a new outline: it is taken once, in a later turn of the event loop.
    if (m_shapedByMask) {
        scheduleShapeUpdate();
    }
}

void OverlayPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_contentView) {
        m_contentView->setGeometry(rect());
    }
}

void OverlayPanel::trace(const char *what) const
{
    if (m_debugLogger) {
        m_debugLogger(QStringLiteral("[panel] ") + QLatin1String(what) + QStringLiteral(" id=") + m_debugID);
    }
}

} // namespace QuilletKit
