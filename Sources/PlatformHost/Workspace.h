#pragma once

#include "PlatformHost/NotificationCenter.h"
#include "PlatformHost/OutputTracker.h"
#include "PlatformHost/RunningApplication.h"

#include "Concurrency/Clock.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QUrl>

namespace PlatformHost {

class SimulatedDesktop;

// How an application answers being activated: it accepts or refuses and, when it accepts, our application resigns
// active after a delay, or never (the activation did not take the front from us).
struct ActivationAnswer
{
    bool accepted = true;
    std::optional<Concurrency::Duration> resignsUsAfter = Concurrency::Duration::zero();

    friend bool operator==(const ActivationAnswer &, const ActivationAnswer &) = default;
};

struct ActivationRequest
{
    qint32 pid = 0;
    std::optional<QString> bundleIdentifier;
    bool accepted = false;

    friend bool operator==(const ActivationRequest &, const ActivationRequest &) = default;
};

// The shared workspace: running applications, its notification center and opening URLs. The host posts a launch
// notification when an application starts (Mission Control's launcher each time Mission Control opens) and an
// active-Space notification when a display's current Space changes; anyone may post, from any thread, which is
// how tests deliver the malformed launch notifications. Every URL opened is recorded; web pages also go to the
// desktop's browser once one is set (where a display session shows it).
class Workspace
{
public:
    explicit Workspace(SimulatedDesktop &desktop);

    static QString didLaunchApplicationNotification();
    static QString activeSpaceDidChangeNotification();
    // The user-information key of a launch notification; its value is a running application.
    static QString applicationKey();
    static Notification launchNotification(const RunningApplication &application);

    QList<RunningApplication> runningApplications() const;
    NotificationCenter &notificationCenter() { return m_notificationCenter; }

    // Records the URL (see SimulatedDesktop::openedUrls). An http or https URL then goes to the browser, when one
    // is set, and the answer is whether the browser took it; otherwise the answer is whether it was a URL.
    bool openURL(const QUrl &url);
    // The program web pages are handed to, with the address as its one argument (no shell), such as "xdg-open";
    // none records them only. Main thread.
    void setBrowserProgram(const std::optional<QString> &program);

    // Brings another running application forward, ignoring the others, as its scripted answer says (by default it
    // accepts and ours resigns active on the next turn). False for a process that is not running. Main thread.
    bool activateApplication(qint32 pid);
    // The answer of every application with this bundle identifier, until cleared.
    void setActivationAnswer(const QString &bundleIdentifier, const ActivationAnswer &answer);
    void clearActivationAnswers();
    std::shared_ptr<OutputTracker<ActivationRequest>> track_activations() { return m_activations.track(); }

private:
    bool handToBrowser(const QUrl &url) const;

    SimulatedDesktop &m_desktop;
    std::optional<QString> m_browserProgram;
    NotificationCenter m_notificationCenter;
    mutable QMutex m_mutex;
    QHash<QString, ActivationAnswer> m_answers;
    OutputTrackers<ActivationRequest> m_activations;
};

} // namespace PlatformHost
