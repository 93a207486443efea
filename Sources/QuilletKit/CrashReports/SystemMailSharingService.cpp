#include "QuilletKit/CrashReports/SystemMailSharingService.h"

#include <QProcess>
#include <QStandardPaths>

namespace QuilletKit {

SystemMailSharingService::SystemMailSharingService(QObject *parent)
    : QObject(parent)
{}

SystemMailSharingService::~SystemMailSharingService()
{
    if (m_process) {
        m_process->disconnect(this);
    }
}

bool SystemMailSharingService::canPerform(const MailSharingItems &) const
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

void SystemMailSharingService::perform(const MailSharingItems &items)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (subject()) {
        arguments << QStringLiteral("--subject") << *subject();
    }
    arguments << QStringLiteral("--body") << items.body << QStringLiteral("--attach") << items.attachmentPath;
    arguments << recipients().value_or(QStringList());

    auto *process = new QProcess(this);
    m_process = process;
    process->setProgram(QStandardPaths::findExecutable(program));
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Queued, so that the delegate never runs inside the process's own signal (it may drop this service).
    connect(
        process, &QProcess::finished, this,
        [this, process](int exitCode, QProcess::ExitStatus status) {
            if (process == m_process) {
                finish(status == QProcess::NormalExit && exitCode == 0);
            }
        },
        Qt::QueuedConnection);
    connect(
        process, &QProcess::errorOccurred, this,
        [this, process](QProcess::ProcessError error) {
            if (process == m_process && error == QProcess::FailedToStart) {
                finish(false);
            }
        },
        Qt::QueuedConnection);
    process->start();
}

void SystemMailSharingService::finish(bool shared)
{
    m_process->deleteLater();
    m_process = nullptr;
    if (MailSharingDelegate *listener = delegate()) {
        if (shared) {
            listener->sharingServiceDidShareItems(*this);
        } else {
            listener->sharingServiceDidFailToShareItems(*this);
        }
    }
}

std::shared_ptr<MailSharingService> SystemMailSharingService::makeSessionService()
{
    return std::make_shared<SystemMailSharingService>();
}

} // namespace QuilletKit
