/*
 * Rebuilds its whole body from the controller, once at construction and again on every change
 * signal. Each rebuild takes the layout that replaceBody returns for m_body and fills it in order.
 * First comes one status item, chosen by priority: the unavailable message, then an available
 * update, then the last check's outcome, then the last-checked time. Then follow the notifications
 * switch, a check row only while no update is available, and the footer. The accessors point into
 * the newest body: buildStatusItem resets m_install, and rebuild resets m_check.
 */
#include "Corvane/UpdatesSection.h"

#include "Corvane/AppUpdateController.h"
#include "Corvane/CardRow.h"
#include "Corvane/InspectorStyle.h"
#include "Corvane/PageBody.h"
#include "Corvane/PlainButton.h"
#include "Corvane/PlatformStyle.h"
#include "Corvane/ProgressRow.h"
#include "Corvane/StatusMessage.h"
#include "Corvane/SymbolIcon.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Corvane {

namespace {

QLabel *plainText(const QString &text)
{
    // The label is created without a parent and takes one when it is placed in a card or layout.
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

SymbolIcon *symbol(const QString &name, const std::optional<QColor> &color = std::nullopt)
{
    // An empty colour leaves the icon following its foreground.
    auto *icon = new SymbolIcon(name);
    icon->setColor(color);
    return icon;
}

// Pushes what follows it to the card's trailing edge.
QWidget *flexibleSpace()
{
    auto *space = new QWidget;
    // It expands horizontally, taking the row's spare width, and stays minimal vertically.
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return space;
}

} // namespace

UpdatesSection::UpdatesSection(AppUpdateController *updates, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
{
    Q_ASSERT(updates);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With this section as the context, the connection ends when the section is destroyed.
    connect(updates, &AppUpdateController::changed, this, &UpdatesSection::rebuild);
    rebuild();
}

UpdatesSection::~UpdatesSection() = default;

QString UpdatesSection::lastCheckedText(const QDateTime &date)
{
    const QLocale locale;
    // The locale's long date without its weekday and with the month's short name, then its short time.
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    // The pattern removes the weekday along with the separators up to the next day, month or year
    // field. A format such as "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy", and the replace below
    // turns that into "MMM d, yyyy".
    dateFormat.remove(QRegularExpression(QStringLiteral("dddd[^dMy]*")));
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // The time is converted to local time before the date and time are split, so both parts agree.
    const QDateTime local = date.toLocalTime();
    const QString when = locale.toString(local.date(), dateFormat.trimmed()) + QLatin1Char(' ') +
                         locale.toString(local.time(), QLocale::ShortFormat);
    return tr("Last checked %1").arg(when);
}

void UpdatesSection::rebuild()
{
    if (!m_updates) {
        return;
    }
    QVBoxLayout *stack = replaceBody(*this, m_body, 8);
    // The secondary colour is read once and shared by the icons and the footer.
    const QColor secondary = PlatformStyle::secondary(palette());

    m_status = buildStatusItem(m_body);
    stack->addWidget(m_status);

    m_notifications = new QCheckBox(tr("Update Notifications"));
    m_notifications->setFont(InspectorStyle::secondary());
    m_notifications->setChecked(m_updates->notificationsEnabled());
    // An unavailable message disables the switch.
    m_notifications->setEnabled(!m_updates->unavailableMessage());
    // If a rebuild runs during setNotificationsEnabled, m_notifications already names the new
    // switch. This guarded copy still refers to the clicked switch, and it becomes null if that
    // switch has been destroyed.
    const QPointer<QCheckBox> notifications = m_notifications;
    connect(m_notifications, &QCheckBox::clicked, this, [this, notifications](bool checked) {
        m_updates->setNotificationsEnabled(checked);
        // Without an updater nothing changes: the switch shows the controller's value again.
        if (notifications && m_updates) {
            notifications->setChecked(m_updates->notificationsEnabled());
        }
    });
    stack->addWidget(new CardRow(std::nullopt, {symbol(QStringLiteral("bell"), secondary), m_notifications}));

    // Reset first, so checkRow is null whenever no row is built.
    m_check = nullptr;
    if (!m_updates->isUpdateAvailable()) {
        // Wrapping the card in a button makes the whole row clickable.
        m_check = new PlainButton(new CardRow(std::nullopt, {symbol(QStringLiteral("arrow.clockwise"), secondary),
                                                             plainText(tr("Check for Updates")), flexibleSpace(),
                                                             symbol(QStringLiteral("chevron.right"), secondary)}));
        m_check->setAccessibleName(tr("Check for Updates"));
        // While no check can start, the row stays in place but disabled.
        m_check->setEnabled(m_updates->canCheckForUpdates());
        connect(m_check, &QAbstractButton::clicked, m_updates.data(), &AppUpdateController::checkForUpdates);
        stack->addWidget(m_check);
    }

    QLabel *footer = plainText(tr("Checked daily. You choose when to install."));
    footer->setFont(InspectorStyle::secondary());
    PlatformStyle::setForeground(*footer, secondary);
    stack->addWidget(footer);
    m_body->show();
}

QWidget *UpdatesSection::buildStatusItem(QWidget *parent)
{
    m_install = nullptr;
    // The unavailable message comes first, even when an update is available, and it is shown as
    // information, not as an error.
    if (const auto &message = m_updates->unavailableMessage()) {
        return new StatusMessage(*message, false, parent);
    }
    if (m_updates->isUpdateAvailable()) {
        const auto &version = m_updates->availableVersion();
        // Install… runs checkForUpdates, the same slot as the check row, and is enabled under the
        // same condition.
        auto *install = new QPushButton(tr("Install\u2026"));
        install->setDefault(true);
        install->setFont(InspectorStyle::secondary());
        install->setEnabled(m_updates->canCheckForUpdates());
        connect(install, &QPushButton::clicked, m_updates.data(), &AppUpdateController::checkForUpdates);
        m_install = install;
        return new CardRow(PlatformStyle::orange(),
                           {symbol(QStringLiteral("arrow.up.circle"), PlatformStyle::orange()),
                            plainText(version ? tr("Version %1 available").arg(*version) : tr("New version available")),
                            flexibleSpace(), install},
                           parent);
    }
    using Kind = AppUpdateController::CheckOutcome::Kind;
    // This is reached only when no update is available. The notChecked and available outcomes fall
    // through to the last-checked card.
    switch (m_updates->checkOutcome().kind) {
    case Kind::upToDate:
        return new CardRow(
            std::nullopt,
            {symbol(QStringLiteral("checkmark.circle"), PlatformStyle::green()), plainText(tr("Up to date"))}, parent);
    case Kind::failed:
        // The error's own words are for the log, not for this row.
        return new StatusMessage(tr("Could not check for updates. Try again."), true, parent);
    case Kind::checking:
        return new ProgressRow(tr("Checking for updates\u2026"), parent);
    case Kind::notChecked:
    case Kind::available:
        break;
    }
    // Without a recorded time, the card says that no check has happened yet. The clock icon has no
    // colour of its own and follows the foreground.
    const auto &lastChecked = m_updates->lastCheckedAt();
    return new CardRow(std::nullopt,
                       {symbol(QStringLiteral("clock")),
                        plainText(lastChecked ? lastCheckedText(*lastChecked) : tr("Not checked yet"))},
                       parent);
}

} // namespace Corvane
