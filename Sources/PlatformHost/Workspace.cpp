/*
 * Serves the simulated shared workspace. The running applications are read fresh from the
 * desktop's scenario, and launch notifications are built in the shape the host posts. Opened URLs
 * are recorded and web addresses are optionally handed to an external browser program. Scripted
 * activation answers are kept under a mutex per bundle identifier, and each activation request is
 * recorded to trackers together with whether it was accepted.
 */
#include "PlatformHost/Workspace.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QProcess>

#include <algorithm>
#include <memory>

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

// User information holds the running application under applicationKey.
Notification Workspace::launchNotification(const RunningApplication &application)
{
    return Notification{didLaunchApplicationNotification(), ValueMap{{applicationKey(), Value(application)}}};
}

QList<RunningApplication> Workspace::runningApplications() const
{
    // Each call copies the scenario's current list, so later changes in the scenario show up.
    return m_desktop.scenario().applications;
}

bool Workspace::openURL(const QUrl &url)
{
    // An invalid or empty URL is refused without being recorded.
    if (!url.isValid() || url.isEmpty()) {
        return false;
    }
    // Recorded before any browser is involved, so a valid URL counts as opened even if the browser
    // later fails.
    m_desktop.recordOpenedUrl(url);
    // The scheme is compared in lower case, so "HTTPS" also goes to the browser.
    const QString scheme = url.scheme().toLower();
    if (m_browserProgram && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        return handToBrowser(url);
    }
    // With no browser set, or for any other scheme, recording alone counts as success.
    return true;
}

void Workspace::setBrowserProgram(const std::optional<QString> &program)
{
    m_browserProgram = program;
}

bool Workspace::handToBrowser(const QUrl &url) const
{
    // A desktop's opener returns at once once a browser has the page, and fails quickly when it finds none (with
    // no browser installed, xdg-open ends with "no method available"). One that is still running after a moment is
    // the browser itself, which has the page: it goes on by itself.
    constexpr int answerWithinMs = 2000;
    // Owned by a unique_ptr, so the process object is destroyed on every path that returns while
    // it is still owned.
    auto process = std::make_unique<QProcess>();
    process->setProgram(*m_browserProgram);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // Standard input is the null device, so the child never reads this process's input.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        return false;
    }
    if (!process->waitForFinished(answerWithinMs)) {
        // Ownership passes to the process itself, which deletes itself after it finishes; the page
        // counts as taken.
        QProcess *running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return true;
    }
    // An opener that exits within the wait succeeds only with a normal exit and code 0; an exit
    // code of 3, for example, gives false.
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

bool Workspace::activateApplication(qint32 pid)
{
    const QList<RunningApplication> running = runningApplications();
    const auto application = std::find_if(running.cbegin(), running.cend(),
                                          [pid](const RunningApplication &candidate) { return candidate.pid == pid; });
    // A pid that is not running gives false and records nothing.
    if (application == running.cend()) {
        return false;
    }
    ActivationAnswer answer;
    {
        QMutexLocker locker(&m_mutex);
        // With no scripted answer, the default applies: accepted, with ours resigning after zero
        // delay.
        answer = m_answers.value(application->bundleIdentifier.value_or(QString()), answer);
    }
    // Every request to a running process is recorded, refused ones included.
    m_activations.record(ActivationRequest{pid, application->bundleIdentifier, answer.accepted});
    // An empty delay means the activation leaves us active.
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
