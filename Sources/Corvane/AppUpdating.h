#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace Corvane {

// A newer release, as a verified update feed describes it.
struct AvailableUpdate
{
    QString version;
    QUrl releaseNotesUrl;
    QUrl downloadPageUrl;

    bool operator==(const AvailableUpdate &) const = default;
};

// Why a check ended without an answer: where the error comes from, its number and a sentence for people.
struct UpdaterError
{
    // The updater's own errors.
    static const QString updaterDomain;
    // In the updater's own domain: the check found no update. It ends a check, but it is no failure.
    static constexpr int noUpdateFound = 1001;
    // In the updater's own domain: the feed could not be read or believed.
    static constexpr int checkFailed = 1;

    QString domain;
    int code = 0;
    QString localizedDescription;

    bool isNoUpdateFound() const { return domain == updaterDomain && code == noUpdateFound; }
    bool operator==(const UpdaterError &) const = default;
};

// Hears from the updater and its user interface about checks and the update they announce. Called on the main
// thread. The check results have empty defaults: a delegate listens to what it needs.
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

    // A check found a newer release.
    virtual void didFindValidUpdate(const AvailableUpdate &update) { Q_UNUSED(update) }
    // A check found nothing newer.
    virtual void didNotFindUpdate() {}
    // A check ended with an error.
    virtual void didAbortWithError(const UpdaterError &error) { Q_UNUSED(error) }
};

// The software updater that the update controllers wrap: started once, checked on request and on its own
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
    // When the updater last looked for an update; an updater that keeps no record answers none.
    virtual std::optional<QDateTime> lastUpdateCheckDate() const { return std::nullopt; }

Q_SIGNALS:
    // Each property says so just before it changes and again once it has.
    void canCheckForUpdatesWillChange();
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesWillChange();
    void automaticallyChecksForUpdatesChanged();
    void lastUpdateCheckDateChanged();
};

} // namespace Corvane
