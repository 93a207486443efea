#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace QuilletKit {

class CrashReportSharing;

// The "Share Crash Report" window of one incident: builds it on the first present(), brings it forward on every
// one, and tells its owner each time it closes. The window lives as long as the controller, so closing it only
// hides it. It shows the incident model and calls its emailSupport(); it never decides anything else.
class CrashReportWindowController final : public QObject
{
    Q_OBJECT

public:
    using OnClose = std::function<void(CrashReportWindowController &)>;

    CrashReportWindowController(std::unique_ptr<CrashReportSharing> report, OnClose onClose, QObject *parent = nullptr);
    ~CrashReportWindowController() override;

    void present();

    CrashReportSharing &report() const { return *m_report; }
    // Empty until the first present().
    QWidget *window() const { return m_window.get(); }

private:
    void windowWillClose();

    std::unique_ptr<CrashReportSharing> m_report;
    OnClose m_onClose;
    std::unique_ptr<QWidget> m_window;
};

} // namespace QuilletKit
