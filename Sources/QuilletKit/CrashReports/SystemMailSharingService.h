#pragma once

#include "QuilletKit/CrashReports/MailSharingService.h"

#include <QObject>
#include <QPointer>

class QProcess;

namespace QuilletKit {

// Hands a draft to the desktop's mail program through `xdg-email`, run directly with an argument list (never
// through a shell). Exit status 0 means the draft is with the mail program; another status, a crash or a failure
// to start means it is not. Without `xdg-email` on the PATH it cannot perform. Main thread only.
class SystemMailSharingService final
    : public QObject
    , public MailSharingService
{
    Q_OBJECT
public:
    inline static const QString program = QStringLiteral("xdg-email");

    explicit SystemMailSharingService(QObject *parent = nullptr);
    ~SystemMailSharingService() override;

    bool canPerform(const MailSharingItems &items) const override;
    void perform(const MailSharingItems &items) override;
    std::shared_ptr<MailSharingService> makeSessionService() override;

private:
    void finish(bool shared);

    QPointer<QProcess> m_process;
};

} // namespace QuilletKit
