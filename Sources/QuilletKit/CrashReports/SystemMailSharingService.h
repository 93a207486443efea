#pragma once

#include "QuilletKit/CrashReports/MailSharingService.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QObject>

#include <memory>

namespace Concurrency {
class Scheduler;
}

namespace QuilletKit {

class SystemCrashWriterKernel;

// Hands a draft to the desktop's mail program through `xdg-email`, run directly with an argument list (never
// through a shell). Only `xdg-email` tells how it went, when it ends: exit status 0 means the draft is with the mail
// program; another status, a signal or a failure to start means it is not, however late that comes. One that keeps
// running (a mail program started in the foreground) keeps the draft pending for as long as it runs: nothing else
// decides for it. It is never killed, and it is reaped whenever it ends, by this service or any of its sessions
// still alive. Without `xdg-email` on the PATH it cannot perform. Main thread only.
class SystemMailSharingService final
    : public QObject
    , public MailSharingService
{
    Q_OBJECT
public:
    inline static const QString program = QStringLiteral("xdg-email");

    // `scheduler` must outlive the service and its sessions.
    explicit SystemMailSharingService(Concurrency::Scheduler &scheduler, QObject *parent = nullptr);

    bool canPerform(const MailSharingItems &items) const override;
    void perform(const MailSharingItems &items) override;
    // A service that shares this one's watch on the `xdg-email`s still running.
    std::shared_ptr<MailSharingService> makeSessionService() override;

private:
    explicit SystemMailSharingService(std::shared_ptr<SystemCrashWriterKernel> exits);

    void finish(bool shared);

    // Watches every `xdg-email` started here until it ends; dropped with the last service, it leaves them running.
    std::shared_ptr<SystemCrashWriterKernel> m_exits;
    Degradation::Boundary m_boundary;
};

} // namespace QuilletKit
