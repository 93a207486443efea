#pragma once

#include "QuilletKit/CrashReports/MailSharingService.h"
#include "QuilletKit/Platform/Degradation.h"

#include "Concurrency/Scheduler.h"

#include <QObject>

#include <memory>

namespace QuilletKit {

class SystemCrashWriterKernel;

// Hands a draft to the desktop's mail program through `xdg-email`, run directly with an argument list (never
// through a shell). Exit status 0 means the draft is with the mail program; another status, a crash or a failure
// to start means it is not. An `xdg-email` still running after `handOverWait` has started the mail program in the
// foreground, which has the draft: that counts as handed over. It is left running, never killed, and reaped
// whenever it ends, by this service or any of its sessions still alive. Without `xdg-email` on the PATH it cannot
// perform. Main thread only.
class SystemMailSharingService final
    : public QObject
    , public MailSharingService
{
    Q_OBJECT
public:
    inline static const QString program = QStringLiteral("xdg-email");
    // An `xdg-email` that hands the draft over, or finds no mail program, ends well within this.
    static constexpr Concurrency::Duration handOverWait = std::chrono::seconds(3);

    // `scheduler` must outlive the service and its sessions.
    explicit SystemMailSharingService(Concurrency::Scheduler &scheduler, QObject *parent = nullptr);
    ~SystemMailSharingService() override;

    bool canPerform(const MailSharingItems &items) const override;
    void perform(const MailSharingItems &items) override;
    // A service that shares this one's watch on the `xdg-email`s still running.
    std::shared_ptr<MailSharingService> makeSessionService() override;

private:
    SystemMailSharingService(Concurrency::Scheduler &scheduler, std::shared_ptr<SystemCrashWriterKernel> exits);

    // Tells the delegate how `draft` went, once: later news of it changes nothing.
    void finish(quint64 draft, bool shared);

    Concurrency::Scheduler &m_scheduler;
    // Watches every `xdg-email` started here until it ends; dropped with the last service, it leaves them running.
    std::shared_ptr<SystemCrashWriterKernel> m_exits;
    Degradation::Boundary m_boundary;
    // Drafts performed so far; the one whose outcome the delegate waits for (0: none), and the end of its wait.
    quint64 m_drafts = 0;
    quint64 m_pending = 0;
    Concurrency::TaskHandle m_handOver;
};

} // namespace QuilletKit
