#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace Corvane {

class LaunchAtStartup;
class PlainButton;
class StatusMessage;

// The launch-at-startup card: a check mark and "Launch at Startup" that toggles the model, a button to the login
// items while the desktop asks for approval, and the last error. It refreshes the model when it comes on screen and
// whenever the application becomes active, and is rebuilt from the model at every change.
class LaunchAtStartupRow : public QWidget
{
    Q_OBJECT

public:
    explicit LaunchAtStartupRow(LaunchAtStartup *login, QWidget *parent = nullptr);
    ~LaunchAtStartupRow() override;

    LaunchAtStartup *login() const { return m_login; }
    PlainButton *toggleButton() const { return m_toggle; }
    // Present only while the model requires approval.
    QPushButton *allowButton() const { return m_allow; }
    // Present only while the model holds an error.
    StatusMessage *errorMessage() const { return m_error; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    QPointer<LaunchAtStartup> m_login;
    QPointer<QWidget> m_body;
    PlainButton *m_toggle = nullptr;
    QPushButton *m_allow = nullptr;
    StatusMessage *m_error = nullptr;
};

} // namespace Corvane
