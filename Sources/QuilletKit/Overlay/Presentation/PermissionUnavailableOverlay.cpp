/*
 * Shows the overlay's message above a button that opens the system settings, stacked in a top-left
 * aligned column with no margins. A click on the button goes to the coordinator's openSettings.
 * The button's visibility follows the coordinator's settings link through settingsUrlChanged.
 * setMessage only replaces the label's text.
 */
#include "QuilletKit/Overlay/Presentation/PermissionUnavailableOverlay.h"

#include "QuilletKit/Overlay/OverlayCoordinator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace QuilletKit {

PermissionUnavailableOverlay::PermissionUnavailableOverlay(const QString &message, OverlayCoordinator &coordinator,
                                                           QWidget *parent)
    : QWidget(parent)
    , m_coordinator(&coordinator)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("overlay-unavailable-message"));
    // Plain text keeps markup in the message from being interpreted, so it shows exactly as given.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    // With word wrap on, a long message breaks into lines at most 260 wide instead of widening the
    // panel.
    m_messageLabel->setMaximumWidth(260);
    m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_messageLabel->setText(message);
    layout->addWidget(m_messageLabel, 0, Qt::AlignLeft);

    m_settingsButton = new QPushButton(tr("Open Accessibility Settings"), this);
    m_settingsButton->setObjectName(QStringLiteral("overlay-open-settings"));
    m_settingsButton->setDefault(true);
    layout->addWidget(m_settingsButton, 0, Qt::AlignLeft);
    connect(m_settingsButton, &QPushButton::clicked, this, [this] {
        // The coordinator may be gone by the time of the click; the click then does nothing.
        if (m_coordinator) {
            m_coordinator->openSettings();
        }
    });

    connect(&coordinator, &OverlayCoordinator::settingsUrlChanged, this,
            &PermissionUnavailableOverlay::updateSettingsButton);
    // The signal fires only on a change, so the button's starting visibility is set here.
    updateSettingsButton();
}

PermissionUnavailableOverlay::~PermissionUnavailableOverlay() = default;

void PermissionUnavailableOverlay::setMessage(const QString &message)
{
    m_messageLabel->setText(message);
}

void PermissionUnavailableOverlay::updateSettingsButton()
{
    // Hidden when the coordinator is gone or holds no settings link.
    m_settingsButton->setHidden(!m_coordinator || !m_coordinator->settingsUrl());
}

} // namespace QuilletKit
