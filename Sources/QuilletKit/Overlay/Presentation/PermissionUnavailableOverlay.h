#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace QuilletKit {

class OverlayCoordinator;

// The overlay's message in place of the labels, shown verbatim, with a button to the system settings while the
// coordinator holds a settings link. No background of its own: the panel behind it is transparent.
class PermissionUnavailableOverlay : public QWidget
{
    Q_OBJECT

public:
    PermissionUnavailableOverlay(const QString &message, OverlayCoordinator &coordinator, QWidget *parent = nullptr);
    ~PermissionUnavailableOverlay() override;

    void setMessage(const QString &message);

    QLabel *messageLabel() const { return m_messageLabel; }
    // Hidden without a settings link.
    QPushButton *settingsButton() const { return m_settingsButton; }

private:
    void updateSettingsButton();

    QPointer<OverlayCoordinator> m_coordinator;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_settingsButton = nullptr;
};

} // namespace QuilletKit
