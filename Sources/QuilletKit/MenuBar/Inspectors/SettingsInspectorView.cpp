/*
 * Builds the settings popover page: a header with a Back button, then a scrolling list. The list
 * holds the launch-at-startup card, the menu-bar preview checkbox, the workaround toolbox when the
 * runtime offers it, and the update controls. Clicks go straight to the runtime or the update
 * controller; their change signals run render, which restyles every control from current values.
 * The event filter drives measureContent, which sizes the list by hand. applyScrollHeight makes
 * the scroll area the smaller of the list's height and a cap taken from the screen's available
 * height.
 */
#include "QuilletKit/MenuBar/Inspectors/SettingsInspectorView.h"

#include "QuilletKit/MenuBar/Inspectors/MissionControlWorkaroundToolbox.h"
#include "QuilletKit/MenuBar/Inspectors/SettingsCard.h"
#include "QuilletKit/MenuBar/Inspectors/SettingsText.h"
#include "QuilletKit/MenuBar/Inspectors/SwitchToggle.h"
#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/Runtime/AppUpdateController.h"
#include "QuilletKit/Runtime/LaunchAtLoginStore.h"

#include "Corvane/PlatformStyle.h"
#include "Corvane/SymbolIcon.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace QuilletKit {

namespace {

using namespace Corvane;

constexpr int pageInset = 16;
constexpr int iconWidth = 18;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

Corvane::SymbolIcon *cardIcon(const QString &name, QWidget *parent)
{
    auto *icon = new Corvane::SymbolIcon(name, 14, parent);
    icon->setFixedWidth(iconWidth);
    return icon;
}

std::optional<qreal> visibleHeightOfScreen(const QWidget &page)
{
    // Uses the screen of the page's top-level window once it has a native window, else the primary
    // screen; gives nothing if neither exists.
    const QWindow *window = page.window()->windowHandle();
    const QScreen *screen = window ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return std::nullopt;
    }
    return screen->availableGeometry().height();
}

} // namespace

SettingsInspectorView::SettingsInspectorView(AppRuntime &runtime, AppUpdateController &updateController,
                                             QWidget *parent)
    : QWidget(parent)
    , m_runtime(runtime)
    , m_updateController(updateController)
    , m_screenHeight([this] { return visibleHeightOfScreen(*this); })
{
    setFixedWidth(int(pageWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(pageInset, pageInset, pageInset, pageInset);
    page->setSpacing(14);
    page->addWidget(header());
    page->addWidget(divider(this));

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page sizes the list itself, at the viewport's width and its own height for that width: left to the
    // scroll area, a list of wrapping text flips the scroll bar on and off without end.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // The list is built without a parent; setWidget hands it to the scroll area.
    m_list = settingsSection();
    m_list->setAutoFillBackground(false);
    m_scrollArea->setWidget(m_list);
    // The list's layout requests mark a change of content and the viewport's resizes mark a change
    // of width; both lead to measureContent.
    m_list->installEventFilter(this);
    m_scrollArea->viewport()->installEventFilter(this);
    page->addWidget(m_scrollArea);

    connect(&m_runtime, &AppRuntime::menuBarPreviewEnabledChanged, this, &SettingsInspectorView::render);
    connect(&m_runtime.launchAtLoginStore(), &LaunchAtLoginStore::enabledChanged, this, &SettingsInspectorView::render);
    // Each of these four signals re-renders the whole page rather than only the control it
    // concerns.
    for (const auto signal :
         {&AppUpdateController::updateAvailableChanged, &AppUpdateController::unavailableMessageChanged,
          &AppUpdateController::canCheckForUpdatesChanged, &AppUpdateController::notificationsEnabledChanged}) {
        connect(&m_updateController, signal, this, &SettingsInspectorView::render);
    }
    // The controls are built in neutral states, so this first render sets them all from current
    // values.
    render();
}

SettingsInspectorView::~SettingsInspectorView() = default;

qreal SettingsInspectorView::scrollHeightCap(std::optional<qreal> visibleScreenHeight)
{
    if (!visibleScreenHeight) {
        // Without a screen the cap is 640. Otherwise it is the available height less 100, but
        // never below 200: 900 gives 800, and 250 gives 150, which is raised to 200.
        return 640;
    }
    return std::max<qreal>(*visibleScreenHeight - 100, 200);
}

void SettingsInspectorView::setScreenHeightSource(ScreenHeightSource source)
{
    // The height is reapplied at once, so a new source takes effect without waiting for a render
    // or a new measurement.
    m_screenHeight = std::move(source);
    applyScrollHeight();
}

QWidget *SettingsInspectorView::header()
{
    auto *header = new QWidget(this);
    auto *layout = new QGridLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *title = SettingsText::plain(tr("Settings"), header);
    title->setFont(PlatformStyle::headline());
    // The title and the Back button share the single grid cell: the title centred across the full
    // width, the button at its left, so the title stays centred whatever width the button has.
    layout->addWidget(title, 0, 0, Qt::AlignCenter);

    auto *back = new QToolButton(header);
    back->setObjectName(QStringLiteral("settings.back"));
    back->setText(tr("Back"));
    back->setIcon(Corvane::SymbolIcon::pixmap(QStringLiteral("chevron.left"), 12, PlatformStyle::primary(palette()),
                                              devicePixelRatioF()));
    back->setIconSize(QSize(12, 12));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, &SettingsInspectorView::backRequested);
    layout->addWidget(back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return header;
}

QWidget *SettingsInspectorView::settingsSection()
{
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The button's text is its accessible text; the visible label is a separate plain label added
    // as content.
    m_launchAtStartup = new SettingsCardButton(tr("Launch at Startup"), list);
    m_launchAtStartup->setToolTip(tr("Open Verrow when you sign in to your Mac"));
    // Starts without a symbol; render picks the circle or the filled checkmark.
    m_launchIcon = cardIcon(QString(), list);
    m_launchText = SettingsText::plain(tr("Launch at Startup"), list);
    m_launchAtStartup->addContent(m_launchIcon);
    m_launchAtStartup->addContent(m_launchText);
    m_launchAtStartup->addStretch();
    // The click only asks the runtime to toggle; the card changes its look when the launch store
    // emits enabledChanged and render runs.
    connect(m_launchAtStartup, &SettingsCardButton::clicked, this, [this] { m_runtime.toggleLaunchAtStartup(); });
    layout->addWidget(m_launchAtStartup);

    auto *previewCard = new SettingsCard(5, list);
    m_menuBarPreview = new QCheckBox(tr("Show desktop name in menu bar"), previewCard);
    m_menuBarPreview->setObjectName(QStringLiteral("settings.menuBarPreview"));
    connect(m_menuBarPreview, &QCheckBox::clicked, this,
            [this](bool checked) { m_runtime.setMenuBarPreviewEnabled(checked); });
    previewCard->rowLayout()->addWidget(m_menuBarPreview);
    previewCard->rowLayout()->addStretch(1);
    layout->addWidget(previewCard);

    // Availability is read once, here: the toolbox is built now or never, whatever the runtime
    // reports later.
    if (m_runtime.isV27ToolboxAvailable()) {
        layout->addWidget(divider(list));
        m_toolbox = new MissionControlWorkaroundToolbox(m_runtime, list);
        layout->addWidget(m_toolbox);
    }

    layout->addWidget(divider(list));
    layout->addWidget(SettingsText::sectionTitle(tr("Updates"), list));

    auto *notificationsCard = new SettingsCard(5, list);
    auto *bell = cardIcon(QStringLiteral("bell"), notificationsCard);
    bell->setColor(PlatformStyle::secondary(palette()));
    notificationsCard->rowLayout()->addWidget(bell);
    // Built on; render sets it from the controller's saved choice.
    m_notifications = new SwitchToggle(tr("Update Notifications"), true, notificationsCard);
    m_notifications->setObjectName(QStringLiteral("updates.notifications"));
    connect(m_notifications, &SwitchToggle::clicked, this,
            [this](bool checked) { m_updateController.setNotificationsEnabled(checked); });
    notificationsCard->rowLayout()->addWidget(m_notifications, 1);
    layout->addWidget(notificationsCard);

    m_checkForUpdates = new SettingsCardButton(tr("Check for Updates"), list);
    m_checkForUpdates->setObjectName(QStringLiteral("updates.check"));
    // The icon and text start empty and get their content from render.
    m_checkIcon = cardIcon(QString(), list);
    m_checkText = SettingsText::plain(QString(), list);
    auto *chevron = new Corvane::SymbolIcon(QStringLiteral("chevron.right"), 10, list);
    chevron->setColor(PlatformStyle::secondary(palette()));
    m_checkForUpdates->addContent(m_checkIcon);
    m_checkForUpdates->addContent(m_checkText);
    m_checkForUpdates->addStretch();
    m_checkForUpdates->addContent(chevron);
    connect(m_checkForUpdates, &SettingsCardButton::clicked, this, [this] { m_updateController.checkForUpdates(); });
    layout->addWidget(m_checkForUpdates);

    layout->addWidget(SettingsText::caption(tr("Notifications are checked daily. You choose when to install."), list));
    // Stays hidden unless the controller reports a message.
    m_unavailableMessage = SettingsText::caption(QString(), list);
    layout->addWidget(m_unavailableMessage);
    layout->addStretch(1);
    return list;
}

void SettingsInspectorView::render()
{
    const bool launchOn = m_runtime.launchAtLoginStore().isEnabled();
    // Green tint, filled checkmark and primary text while launch at login is on; no tint, an empty
    // circle and secondary text while it is off.
    m_launchAtStartup->card()->setTint(launchOn ? std::optional(PlatformStyle::green()) : std::nullopt);
    m_launchIcon->setSymbolName(launchOn ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    m_launchIcon->setColor(launchOn ? PlatformStyle::green() : PlatformStyle::secondary(palette()));
    PlatformStyle::setForeground(*m_launchText,
                                 launchOn ? PlatformStyle::primary(palette()) : PlatformStyle::secondary(palette()));

    m_menuBarPreview->setChecked(m_runtime.isMenuBarPreviewEnabled());

    const std::optional<QString> &unavailable = m_updateController.unavailableMessage();
    m_notifications->setChecked(m_updateController.notificationsEnabled());
    // Any message disables the notification switch, which still shows the saved choice.
    m_notifications->setEnabled(!unavailable);

    const bool updateAvailable = m_updateController.isUpdateAvailable();
    m_checkForUpdates->card()->setTint(updateAvailable ? std::optional(PlatformStyle::blue()) : std::nullopt);
    m_checkIcon->setSymbolName(updateAvailable ? QStringLiteral("arrow.down.circle.fill")
                                               : QStringLiteral("arrow.clockwise"));
    m_checkIcon->setColor(updateAvailable ? PlatformStyle::blue() : PlatformStyle::secondary(palette()));
    m_checkText->setText(updateAvailable ? tr("New version available") : tr("Check for Updates"));
    // Enabled from the controller's own flag, whether or not an update is already available.
    m_checkForUpdates->setEnabled(m_updateController.canCheckForUpdates());

    m_unavailableMessage->setText(unavailable.value_or(QString()));
    m_unavailableMessage->setVisible(unavailable.has_value());
    // The cap follows the screen at every change, not only when the list is measured.
    applyScrollHeight();
}

bool SettingsInspectorView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool listChanged = watched == m_list && type == QEvent::LayoutRequest;
    // Show counts too, because the viewport has its real width only once visible.
    const bool widthChanged = watched == m_scrollArea->viewport() && (type == QEvent::Resize || type == QEvent::Show);
    if (listChanged || widthChanged) {
        measureContent();
    }
    // The event is never consumed; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

void SettingsInspectorView::measureContent()
{
    // Only once shown: before that the viewport has no real width to wrap the list's text at.
    if (m_measuring || !m_scrollArea->viewport()->isVisible()) {
        return;
    }
    m_measuring = true;
    // A scroll bar coming or going changes the width; the list settles at the width it ends up with. Wrapping
    // only grows when the width shrinks, so this ends after a pass or two.
    for (int pass = 0; pass < 3; ++pass) {
        const int width = m_scrollArea->viewport()->width();
        QLayout *layout = m_list->layout();
        // The height for the current width when the layout wraps text; otherwise the height of its
        // plain size hint.
        const int measured =
            layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
        m_list->resize(width, measured);
        // Only a positive height that differs from the last one resizes the scroll area, so an
        // empty measurement keeps the last height.
        if (measured > 0 && measured != m_contentHeight) {
            m_contentHeight = measured;
            applyScrollHeight();
        }
        // An unchanged viewport width means the list already fits; otherwise it is measured again
        // at the new width, with at most three passes.
        if (m_scrollArea->viewport()->width() == width) {
            break;
        }
    }
    m_measuring = false;
}

void SettingsInspectorView::applyScrollHeight()
{
    // With no source set, the cap falls back to 640, as when no screen is found.
    const qreal cap = scrollHeightCap(m_screenHeight ? m_screenHeight() : std::nullopt);
    // The scroll area is as tall as the list up to the cap, and beyond that the list scrolls: a
    // 500-high list under an 800 cap gets 500, and a 1000-high one gets 800.
    m_scrollArea->setFixedHeight(int(std::min(m_contentHeight, cap)));
}

} // namespace QuilletKit
