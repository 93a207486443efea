#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QDateTime;

namespace Corvane {

class AppUpdateController;

// The updates block of the about page: why updates are unavailable, a new version with its install button, the
// latest check's result or when it happened; then the automatic-check switch, the check-now row and a footer. It
// keeps nothing of its own and is rebuilt from the controller at every change.
class UpdatesSection : public QWidget
{
    Q_OBJECT

public:
    explicit UpdatesSection(AppUpdateController *updates, QWidget *parent = nullptr);
    ~UpdatesSection() override;

    // The first item: a status message, a card or a progress row.
    QWidget *statusItem() const { return m_status; }
    // The new-version card's "Install…" button, present only with that card.
    QAbstractButton *installButton() const { return m_install; }
    QCheckBox *notificationsSwitch() const { return m_notifications; }
    // Absent while an update is available.
    QAbstractButton *checkRow() const { return m_check; }

    // "Last checked <date>" in the locale's short date and time, month written out.
    static QString lastCheckedText(const QDateTime &date);

private:
    void rebuild();
    QWidget *buildStatusItem(QWidget *parent);

    QPointer<AppUpdateController> m_updates;
    QPointer<QWidget> m_body;
    QWidget *m_status = nullptr;
    QAbstractButton *m_install = nullptr;
    QCheckBox *m_notifications = nullptr;
    QAbstractButton *m_check = nullptr;
};

} // namespace Corvane
