/*
 * Renders the launch-at-startup card and keeps it in step with the model. Every model signal
 * triggers rebuild(), which drops the old body through replaceBody() and builds a fresh one from
 * the model's current values. Showing the row and the application becoming active both call
 * refresh(), and its changes come back through those same signals.
 */
#include "Corvane/LaunchAtStartupRow.h"

#include "Corvane/CardRow.h"
#include "Corvane/LaunchAtStartup.h"
#include "Corvane/PageBody.h"
#include "Corvane/PlainButton.h"
#include "Corvane/PlatformStyle.h"
#include "Corvane/StatusMessage.h"
#include "Corvane/SymbolIcon.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Corvane {

LaunchAtStartupRow::LaunchAtStartupRow(LaunchAtStartup *login, QWidget *parent)
    : QWidget(parent)
    , m_login(login)
{
    Q_ASSERT(login);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each of the four change signals rebuilds the whole body; no single field is updated in
    // place.
    for (auto changed : {&LaunchAtStartup::enabledChanged, &LaunchAtStartup::requiresApprovalChanged,
                         &LaunchAtStartup::errorMessageChanged, &LaunchAtStartup::isChangingChanged}) {
        connect(login, changed, this, &LaunchAtStartupRow::rebuild);
    }
    // Approval given elsewhere shows once the user comes back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_login) {
            m_login->refresh();
        }
    });
    rebuild();
}

LaunchAtStartupRow::~LaunchAtStartupRow() = default;

void LaunchAtStartupRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The model is held through a QPointer and may already be gone, so every use checks it first.
    if (m_login) {
        m_login->refresh();
    }
}

void LaunchAtStartupRow::rebuild()
{
    if (!m_login) {
        return;
    }
    QVBoxLayout *stack = replaceBody(*this, m_body, 8);

    const bool enabled = m_login->isEnabled();
    auto *mark = new SymbolIcon(enabled ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
    mark->setColor(enabled ? PlatformStyle::green() : PlatformStyle::secondary(palette()));
    auto *title = new QLabel(tr("Launch at Startup"));
    title->setTextFormat(Qt::PlainText);
    auto *card = new CardRow(enabled ? std::optional(PlatformStyle::green()) : std::nullopt, {mark, title});
    // The toggle button is disabled while a change runs, matching toggle()'s own guard.
    m_toggle = new PlainButton(card, m_body);
    m_toggle->setAccessibleName(title->text());
    m_toggle->setEnabled(!m_login->isChanging());
    // The click returns at once; the toggle runs on the next turn, like a task started from the click.
    connect(m_toggle, &QAbstractButton::clicked, m_login.data(), [login = m_login.data()] {
        QMetaObject::invokeMethod(login, &LaunchAtStartup::toggle, Qt::QueuedConnection);
    });
    stack->addWidget(m_toggle);

    // The optional widgets are reset before each check, so the accessors return null once the
    // model stops needing them; the old widgets go away with the old body.
    m_allow = nullptr;
    if (m_login->requiresApproval()) {
        m_allow = new QPushButton(tr("Allow in Login Items\u2026"), m_body);
        connect(m_allow, &QPushButton::clicked, m_login.data(), &LaunchAtStartup::openLoginItems);
        stack->addWidget(m_allow, 0, Qt::AlignLeft);
    }
    m_error = nullptr;
    if (const auto &message = m_login->errorMessage()) {
        m_error = new StatusMessage(*message, true, m_body);
        stack->addWidget(m_error);
    }
    m_body->show();
}

} // namespace Corvane
