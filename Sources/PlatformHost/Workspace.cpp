#include "PlatformHost/Workspace.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <algorithm>

namespace PlatformHost {

Workspace::Workspace(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

QString Workspace::didLaunchApplicationNotification()
{
    return QStringLiteral("NSWorkspaceDidLaunchApplicationNotification");
}

QString Workspace::activeSpaceDidChangeNotification()
{
    return QStringLiteral("NSWorkspaceActiveSpaceDidChangeNotification");
}

QString Workspace::applicationKey()
{
    return QStringLiteral("NSWorkspaceApplicationKey");
}

Notification Workspace::launchNotification(const RunningApplication &application)
{
    return Notification{didLaunchApplicationNotification(), ValueMap{{applicationKey(), Value(application)}}};
}

QList<RunningApplication> Workspace::runningApplications() const
{
    return m_desktop.scenario().applications;
}

bool Workspace::openURL(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty()) {
        return false;
    }
    m_desktop.recordOpenedUrl(url);
    return true;
}

bool Workspace::activateApplication(qint32 pid)
{
    const QList<RunningApplication> running = runningApplications();
    const auto application = std::find_if(running.cbegin(), running.cend(),
                                          [pid](const RunningApplication &candidate) { return candidate.pid == pid; });
    if (application == running.cend()) {
        return false;
    }
    ActivationAnswer answer;
    {
        QMutexLocker locker(&m_mutex);
        answer = m_answers.value(application->bundleIdentifier.value_or(QString()), answer);
    }
    m_activations.record(ActivationRequest{pid, application->bundleIdentifier, answer.accepted});
    if (answer.accepted && answer.resignsUsAfter) {
        m_desktop.application().resignActiveAfter(*answer.resignsUsAfter);
    }
    return answer.accepted;
}

void Workspace::setActivationAnswer(const QString &bundleIdentifier, const ActivationAnswer &answer)
{
    QMutexLocker locker(&m_mutex);
    m_answers.insert(bundleIdentifier, answer);
}

void Workspace::clearActivationAnswers()
{
    QMutexLocker locker(&m_mutex);
    m_answers.clear();
}

} // namespace PlatformHost
