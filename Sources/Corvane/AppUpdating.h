#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace QuilletKit {

// A newer release, as a verified update feed describes it.
struct AvailableUpdate
{
    QString version;
    QUrl releaseNotesUrl;
    QUrl downloadPageUrl;

    bool operator==(const AvailableUpdate &) const = default;
};

// Hears from the updater's user interface about the update it announces. Called on the main thread.
class AppUpdaterDelegate
{
public:
    virtual ~AppUpdaterDelegate() = default;

    // Whether an update found by a scheduled check may be announced quietly, without a window of its own: the
    // announcement then waits until the user checks.
    virtual bool supportsGentleScheduledUpdateReminders() const = 0;
    // An update is about to be announced; `shownByDriver` tells whether a window shows it.
    virtual void updateWillBeShown(bool shownByDriver, const AvailableUpdate &update, bool userInitiated) = 0;
    // The announcement is over: the user dismissed it, or the feed no longer offers it.
    virtual void updateSessionWillFinish() = 0;
};

// The software updater that AppUpdateController wraps: started once, checked on request and on its own
// schedule. It announces updates and never installs one. Lives on the main thread.
class AppUpdating : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setDelegate(AppUpdaterDelegate *delegate) = 0;
    // Returns false, with a sentence saying why, when the updater cannot work at all.
    virtual bool start(QString *errorString) = 0;
    // A check the user asked for: its progress and result are shown to the user.
    virtual void checkForUpdates() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
};

} // namespace QuilletKit
