/*
 * Builds the popover's root view: a fixed-width main page and, while the navigation is away from
 * it, one drill-in page made by the page builder. The main page stacks a header (desktop count,
 * per-display lines, runtime status, permission badge), the desktop list, the reset card, the
 * settings and about rows, and a quit bar. Runtime, store and update signals rebuild the header,
 * re-render the list and toggle the update line, and route changes swap pages. The main page must
 * exist before the constructor connects signals, since it creates the desktop list they reach.
 */
#include "QuilletKit/MenuBar/QuilletMenuBarView.h"

#include "QuilletKit/MenuBar/MenuBarDesktopList.h"
#include "QuilletKit/MenuBar/MenuBarStyle.h"
#include "QuilletKit/MenuBar/MenuBarSymbol.h"
#include "QuilletKit/MenuBar/PlainButton.h"
#include "QuilletKit/MenuBar/TrayNavigation.h"

#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/Runtime/AppUpdateController.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "Corvane/ElidedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <functional>

namespace QuilletKit {

namespace {

// Fixed width of the main page, in pixels.
constexpr int pageWidth = 340;
// Margin on all four sides of the main page.
constexpr int pagePadding = 14;
// Spacing above and below each divider, so each one takes 8 + line + 8.
constexpr int dividerPadding = 8;

// A filled circle of one colour.
class Dot : public QWidget
{
public:
    // Fixed square: the status dot uses a side of 6, so its circle is 6 pixels across.
    Dot(int side, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(side, side);
    }

    void setColor(const QColor &color)
    {
        // Repaints only on a real change of colour.
        if (m_color != color) {
            m_color = color;
            update();
        }
    }
    const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// The reset card: a faint red rounded card with a red border; a click anywhere on it asks to confirm.
class ResetCard : public QWidget
{
public:
    ResetCard(std::function<void()> onClick, QWidget *parent)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("resetCard"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // Inset by half a pixel so the 1-pixel border lands on whole pixels and is not cut by the
        // widget's edge.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QColor fill = MenuBarStyle::red();
        // A faint 8% red fill sits under a stronger 25% border.
        fill.setAlphaF(0.08f);
        QColor border = MenuBarStyle::red();
        border.setAlphaF(0.25f);
        painter.fillPath(card, fill);
        painter.setPen(QPen(border, 1));
        painter.drawPath(card);
    }

    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_onClick) {
            m_onClick();
        }
    }
    // Takes the press so it goes no further to the parent; the action waits for the release.
    void mousePressEvent(QMouseEvent *) override {}

private:
    std::function<void()> m_onClick;
};

// A button whose only child is a plain label showing the text; the button carries the same text,
// though it draws none.
PlainButton *textButton(const QString &objectName, const QString &text, const QFont &font, const QColor &color,
                        QWidget *parent)
{
    auto *button = new PlainButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MenuBarStyle::plainLabel(text, font, color, button));
    return button;
}

} // namespace

QuilletMenuBarView::QuilletMenuBarView(AppRuntime &runtime, AppDesktopStateStore &desktopStateStore,
                                       AppUpdateController &updateController, TrayNavigation &navigation,
                                       Concurrency::Scheduler &scheduler, const MenuBarPageBuilder &pageBuilder,
                                       QWidget *parent)
    : QWidget(parent)
    , m_runtime(runtime)
    , m_store(desktopStateStore)
    , m_updateController(updateController)
    , m_navigation(navigation)
    , m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("menuBarView"));
    auto *pages = new QVBoxLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->setSpacing(0);
    // Built first because it creates m_desktopList, which the connections below need as a
    // receiver.
    m_mainPage = buildMainPage();
    pages->addWidget(m_mainPage);
    // With no builder given, makeMenuBarPage builds the drill-in pages.
    m_pageBuilder = pageBuilder ? pageBuilder : MenuBarPageBuilder(makeMenuBarPage);

    // Ctrl+Q while the view's window is active does what the Quit button does.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QuilletMenuBarView::quitRequested);

    connect(&navigation, &TrayNavigation::routeChanged, this, &QuilletMenuBarView::followRoute);
    // Any of these runtime changes redoes the whole header.
    for (const auto signal : {&AppRuntime::currentDesktopCountChanged, &AppRuntime::latestRuntimeStatusChanged,
                              &AppRuntime::overlayAvailabilityChanged}) {
        connect(&runtime, signal, this, &QuilletMenuBarView::followHeader);
    }
    // Store changes reach both the header and the desktop list; the list also follows the active
    // desktop.
    for (const auto signal : {&AppDesktopStateStore::axOverlayRecordsChanged, &AppDesktopStateStore::paletteChanged,
                              &AppDesktopStateStore::displayNamesChanged}) {
        connect(&desktopStateStore, signal, this, &QuilletMenuBarView::followHeader);
        connect(&desktopStateStore, signal, m_desktopList, &MenuBarDesktopList::render);
    }
    connect(&runtime, &AppRuntime::activeDesktopPositionChanged, m_desktopList, &MenuBarDesktopList::render);
    connect(&updateController, &AppUpdateController::updateAvailableChanged, this, &QuilletMenuBarView::followUpdates);

    // Brings everything into step at once: the header, the update line, the reset card at rest,
    // and the page for the navigation's current route, which need not be the main one.
    followHeader();
    followUpdates();
    setConfirmingReset(false);
    followRoute();
}

QuilletMenuBarView::~QuilletMenuBarView() = default;

QString QuilletMenuBarView::desktopCountText(const std::optional<qint64> &count)
{
    // No count known gives a dash. For example, 1 gives "1 Desktop", while 0 and 3 give "0
    // Desktops" and "3 Desktops".
    if (!count) {
        return tr("— Desktops");
    }
    if (*count == 1) {
        return tr("1 Desktop");
    }
    return tr("%1 Desktops").arg(*count);
}

QWidget *QuilletMenuBarView::currentPage() const
{
    // A drill-in route whose builder returned no page falls back to the main page.
    if (m_navigation.route() != TrayNavigation::Route::main && m_drillInPage) {
        return m_drillInPage;
    }
    return m_mainPage;
}

void QuilletMenuBarView::showEvent(QShowEvent *event)
{
    // Runs at every showing of the view, not only the first.
    QWidget::showEvent(event);
    // Access can go without a refresh to tell of it: what the popover opens on is read afresh.
    m_runtime.republishOverlayAvailability();
}

QWidget *QuilletMenuBarView::buildMainPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("mainPage"));
    // The width is fixed, so growing content only lengthens the page.
    page->setFixedWidth(pageWidth);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    layout->setSpacing(0);

    layout->addWidget(buildHeader());
    addDivider(layout);
    m_desktopList = new MenuBarDesktopList(m_runtime, m_store, m_scheduler, page);
    layout->addWidget(m_desktopList);
    // A plain 8-pixel gap, not a divider, separates the list from the reset card.
    layout->addSpacing(8);
    layout->addWidget(buildResetCard());
    addDivider(layout);
    layout->addWidget(buildSettingsRow());
    addDivider(layout);
    layout->addWidget(buildAboutRow());
    addDivider(layout);
    layout->addWidget(buildBottomBar());
    return page;
}

QWidget *QuilletMenuBarView::buildHeader()
{
    // One row: a column of count, display lines and status on the left, then a stretch, then the
    // permission badge at the top right.
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    row->addLayout(column);
    row->addStretch();

    // Stays empty until followHeader fills it.
    m_countLabel =
        MenuBarStyle::plainLabel(QString(), MenuBarStyle::font(26, QFont::Bold), MenuBarStyle::primary(), header);
    m_countLabel->setObjectName(QStringLiteral("desktopCount"));
    column->addWidget(m_countLabel);

    // Container that followHeader empties and refills with one line per display.
    m_displayLines = new QWidget(header);
    m_displayLinesLayout = new QVBoxLayout(m_displayLines);
    m_displayLinesLayout->setContentsMargins(0, 0, 0, 0);
    m_displayLinesLayout->setSpacing(3);
    column->addWidget(m_displayLines);

    auto *status = new QHBoxLayout;
    status->setSpacing(5);
    m_statusDot = new Dot(6, header);
    m_statusDot->setObjectName(QStringLiteral("statusDot"));
    m_statusLabel = new Corvane::ElidedLabel(QString(), header);
    m_statusLabel->setFont(MenuBarStyle::font(11));
    MenuBarStyle::setLabelColor(m_statusLabel, MenuBarStyle::secondary());
    m_statusLabel->setObjectName(QStringLiteral("runtimeStatus"));
    status->addWidget(m_statusDot);
    // Stretch 1 lets the status text take whatever width the dot leaves.
    status->addWidget(m_statusLabel, 1);
    column->addLayout(status);

    m_permissionBadge = new PlainButton(header);
    m_permissionBadge->setObjectName(QStringLiteral("permissionBadge"));
    auto *badgeLayout = new QHBoxLayout(m_permissionBadge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    // With no name yet it paints nothing until followHeader picks a shield.
    m_permissionSymbol = new MenuBarSymbol(QString(), 20, QColor(), m_permissionBadge);
    badgeLayout->addWidget(m_permissionSymbol);
    row->addWidget(m_permissionBadge, 0, Qt::AlignTop);
    connect(m_permissionBadge, &QAbstractButton::clicked, this, [this] {
        // Availability is checked again at the click, since it can change between header
        // refreshes.
        if (!m_runtime.overlayAvailability().isAvailable()) {
            m_runtime.requestAccessibilityPermission();
        }
    });
    return header;
}

QWidget *QuilletMenuBarView::buildResetCard()
{
    // A click on the card only enters confirmation. While confirming, clicks on the card's bare
    // parts and labels also land here and change nothing.
    auto *card = new ResetCard(
        [this] {
            if (!m_confirmingReset) {
                setConfirmingReset(true);
            }
        },
        this);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(10, 5, 10, 5);

    // The idle face is transparent to the mouse, so a click on it reaches the card.
    m_resetIdle = new QWidget(card);
    m_resetIdle->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *idle = new QHBoxLayout(m_resetIdle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(8);
    idle->addWidget(new MenuBarSymbol(QStringLiteral("trash.fill"), 18, MenuBarStyle::red(), m_resetIdle));
    idle->addWidget(
        MenuBarStyle::plainLabel(tr("Reset Names"), MenuBarStyle::font(13), MenuBarStyle::red(), m_resetIdle));
    idle->addStretch();
    layout->addWidget(m_resetIdle);

    // The confirmation face keeps taking input, so Cancel and Reset get their own clicks.
    m_resetConfirmation = new QWidget(card);
    auto *confirmation = new QHBoxLayout(m_resetConfirmation);
    confirmation->setContentsMargins(0, 0, 0, 0);
    confirmation->setSpacing(8);
    confirmation->addWidget(MenuBarStyle::plainLabel(tr("Reset all custom names?"), MenuBarStyle::font(12),
                                                     MenuBarStyle::red(), m_resetConfirmation));
    confirmation->addStretch();
    PlainButton *cancel = textButton(QStringLiteral("resetCancel"), tr("Cancel"), MenuBarStyle::font(13),
                                     MenuBarStyle::secondary(), m_resetConfirmation);
    PlainButton *reset = textButton(QStringLiteral("resetConfirm"), tr("Reset"),
                                    MenuBarStyle::font(13, QFont::DemiBold), MenuBarStyle::red(), m_resetConfirmation);
    confirmation->addWidget(cancel);
    confirmation->addWidget(reset);
    layout->addWidget(m_resetConfirmation);
    connect(cancel, &QAbstractButton::clicked, this, [this] { setConfirmingReset(false); });
    connect(reset, &QAbstractButton::clicked, this, [this] {
        // The card goes back to idle first, and then the reset request goes to the runtime.
        setConfirmingReset(false);
        m_runtime.handleResetAppStateRequest();
    });
    return card;
}

QWidget *QuilletMenuBarView::buildSettingsRow()
{
    // The whole row is one button: gear, title, update line and chevron.
    auto *button = new PlainButton(this);
    button->setObjectName(QStringLiteral("settings.open"));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new MenuBarSymbol(QStringLiteral("gearshape"), 16, MenuBarStyle::primary(), button));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(MenuBarStyle::plainLabel(tr("Settings"), MenuBarStyle::font(13, QFont::DemiBold),
                                              MenuBarStyle::primary(), button));
    // Kept so followUpdates can show or hide it.
    m_updateAvailableLabel =
        MenuBarStyle::plainLabel(tr("New version available"), MenuBarStyle::font(10), MenuBarStyle::blue(), button);
    texts->addWidget(m_updateAvailableLabel);
    row->addLayout(texts);
    row->addStretch();
    row->addWidget(new MenuBarSymbol(QStringLiteral("chevron.right"), 11, MenuBarStyle::secondary(), button));
    // Changes the route, after which followRoute builds the settings page.
    connect(button, &QAbstractButton::clicked, &m_navigation, &TrayNavigation::showSettings);
    return button;
}

QWidget *QuilletMenuBarView::buildAboutRow()
{
    auto *button = new PlainButton(this);
    button->setObjectName(QStringLiteral("about.open"));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(MenuBarStyle::plainLabel(tr("About"), MenuBarStyle::font(13, QFont::DemiBold),
                                              MenuBarStyle::primary(), button));
    // Second line: the product title and its release version, separated by a space.
    texts->addWidget(MenuBarStyle::plainLabel(ProductIdentity::menuBarTitle + u' ' + ProductIdentity::releaseVersion,
                                              MenuBarStyle::font(11), MenuBarStyle::secondary(), button));
    row->addLayout(texts);
    row->addStretch();
    row->addWidget(new MenuBarSymbol(QStringLiteral("chevron.right"), 11, MenuBarStyle::secondary(), button));
    connect(button, &QAbstractButton::clicked, &m_navigation, &TrayNavigation::showAbout);
    return button;
}

QWidget *QuilletMenuBarView::buildBottomBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    PlainButton *quit =
        textButton(QStringLiteral("quit"), tr("Quit"), MenuBarStyle::font(13), MenuBarStyle::secondary(), bar);
    row->addWidget(quit);
    // The stretch after Quit keeps it at the left.
    row->addStretch();
    connect(quit, &QAbstractButton::clicked, this, &QuilletMenuBarView::quitRequested);
    return bar;
}

void QuilletMenuBarView::addDivider(QVBoxLayout *layout)
{
    // A flat horizontal line in the palette's Mid colour, with dividerPadding on both sides.
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addSpacing(dividerPadding);
    layout->addWidget(divider);
    layout->addSpacing(dividerPadding);
}

void QuilletMenuBarView::setConfirmingReset(bool confirming)
{
    // The flag and the two faces switch together, so exactly one face shows.
    m_confirmingReset = confirming;
    m_resetIdle->setVisible(!confirming);
    m_resetConfirmation->setVisible(confirming);
}

void QuilletMenuBarView::followRoute()
{
    // For example, main → settings builds the settings page, settings → about deletes it and
    // builds the about page, and about → main deletes that and leaves none. The same route again
    // rebuilds nothing.
    const TrayNavigation::Route route = m_navigation.route();
    if (route != m_drillInRoute) {
        if (m_drillInPage) {
            // Its own Back button may be what got us here: it goes once the click has returned.
            m_drillInPage->hide();
            // Left nameless, so a search by name finds only the new page while the old one waits
            // for deletion.
            m_drillInPage->setObjectName(QString());
            m_drillInPage->deleteLater();
            m_drillInPage = nullptr;
        }
        m_drillInRoute = route;
        // Every visit builds its page anew, scrolled to the top, with none of the last visit's state.
        if (route != TrayNavigation::Route::main) {
            // Parented to this view; the builder may return null.
            m_drillInPage = m_pageBuilder(route, MenuBarPageContext{m_runtime, m_updateController, m_navigation}, this);
            if (m_drillInPage) {
                // Joins the pages layout after the main page.
                layout()->addWidget(m_drillInPage);
            }
        }
    }
    QWidget *current = currentPage();
    // Only the current page stays visible; the other is hidden, not removed.
    m_mainPage->setVisible(m_mainPage == current);
    if (m_drillInPage) {
        m_drillInPage->setVisible(m_drillInPage == current);
    }
}

void QuilletMenuBarView::followHeader()
{
    m_countLabel->setText(desktopCountText(m_runtime.currentDesktopCount()));

    const QList<DesktopDisplaySummary> summaries = m_store.displaySummaries();
    // Every earlier display line goes, with both its widget and its layout item deleted.
    while (QLayoutItem *item = m_displayLinesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Lines appear only with two or more displays; with fewer, the container stays empty and
    // hidden.
    if (summaries.size() >= 2) {
        for (const DesktopDisplaySummary &summary : summaries) {
            auto *line = new QWidget(m_displayLines);
            auto *layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(
                MenuBarStyle::plainLabel(summary.name, MenuBarStyle::font(11), MenuBarStyle::secondary(), line));
            layout->addStretch();
            // The count uses the current locale's digits and grouping.
            layout->addWidget(MenuBarStyle::plainLabel(QLocale().toString(summary.desktopCount), MenuBarStyle::font(11),
                                                       MenuBarStyle::secondary(), line));
            m_displayLinesLayout->addWidget(line);
        }
    }
    m_displayLines->setVisible(summaries.size() >= 2);

    const OverlayAvailability &availability = m_runtime.overlayAvailability();
    // The cast holds because m_statusDot is created as a Dot in buildHeader. The dot is green when
    // the overlay is available and orange otherwise.
    static_cast<Dot *>(m_statusDot)
        ->setColor(availability.isAvailable() ? MenuBarStyle::green() : MenuBarStyle::orange());
    m_statusLabel->setFullText(m_runtime.latestRuntimeStatus());
    if (availability.isAvailable()) {
        m_permissionSymbol->setSymbol(QStringLiteral("checkmark.shield.fill"), MenuBarStyle::green());
        m_permissionBadge->setToolTip(tr("Accessibility permission granted"));
        // Disabled once permission is granted, so the badge then takes no clicks.
        m_permissionBadge->setEnabled(false);
    } else {
        m_permissionSymbol->setSymbol(QStringLiteral("exclamationmark.shield.fill"), MenuBarStyle::orange());
        m_permissionBadge->setToolTip(tr("Accessibility permission required — click to request"));
        // Enabled only while permission is missing, so a click can request it.
        m_permissionBadge->setEnabled(true);
    }
}

void QuilletMenuBarView::followUpdates()
{
    // A hidden label takes no room in the row's layout, so the row shrinks without it.
    m_updateAvailableLabel->setVisible(m_updateController.isUpdateAvailable());
}

} // namespace QuilletKit
