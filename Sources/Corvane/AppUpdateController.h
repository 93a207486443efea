#pragma once

#include "Corvane/AppUpdating.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace Concurrency {
class Scheduler;
class WallClock;
} // namespace Concurrency

namespace Corvane {

class UpdaterSettings;

// A reply scripted for the in-memory updater. Each carries the date the updater then reports as its last check.
struct UpdateCheckReply
{
    enum class Kind { available, unsuccessful, upToDate };

    Kind kind = Kind::upToDate;
    QString version;
    QDateTime checkedAt;

    static UpdateCheckReply available(const QString &version, const QDateTime &checkedAt)
    {
        return {Kind::available, version, checkedAt};
    }
    static UpdateCheckReply unsuccessful(const QDateTime &checkedAt) { return {Kind::unsuccessful, {}, checkedAt}; }
    static UpdateCheckReply upToDate(const QDateTime &checkedAt) { return {Kind::upToDate, {}, checkedAt}; }

    bool operator==(const UpdateCheckReply &) const = default;
};

// The inspector kit's update controller. It builds its updater only once the settings it is handed carry a usable
// feed (an https address, or http to the local machine, and a 32-byte public key in base64), mirrors the
// updater's state into fields that the updates section shows, and offers the user's two actions: check now, and
// automatic checks on or off. It reads no settings of its own beyond the two it validates. Every write of a
// field is announced, changed or not, as the pages rebuild from it. Lives on the main thread.
class AppUpdateController
    : public QObject
    , public AppUpdaterDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ isUpdateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled NOTIFY notificationsEnabledChanged)

public:
    // The result of the latest check; `failed` carries the error's sentence.
    struct CheckOutcome
    {
        enum class Kind { notChecked, checking, upToDate, available, failed };

        Kind kind = Kind::notChecked;
        QString failure;

        static CheckOutcome failed(const QString &description) { return {Kind::failed, description}; }
        bool operator==(const CheckOutcome &) const = default;
    };

    // Builds the updater over the validated settings; the controller becomes its delegate afterwards.
    using UpdaterFactory = std::function<std::unique_ptr<AppUpdating>(UpdaterSettings &settings)>;

    static const QString &notConfiguredMessage();

    // `settings` holds the feed's address and key under FeedUpdater's keys and must outlive the controller.
    AppUpdateController(UpdaterSettings &settings, UpdaterFactory makeUpdater, QObject *parent = nullptr);
    ~AppUpdateController() override;

    // Over the signed-feed updater with its windows; every argument must outlive the controller.
    static std::unique_ptr<AppUpdateController> createSystem(UpdaterSettings &settings, const QString &applicationName,
                                                             const QString &currentVersion,
                                                             Concurrency::Scheduler &scheduler,
                                                             const Concurrency::WallClock &wallClock);
    // Over an in-memory updater that answers each check with the next reply of `checks`, at once. `settings`
    // must still carry a usable feed, or start() refuses as it would for the real updater.
    static std::unique_ptr<AppUpdateController> create_null(UpdaterSettings &settings, QList<UpdateCheckReply> checks);

    // Validates the settings, then builds, observes and starts the updater. Does nothing while one runs.
    void start();
    void checkForUpdates();
    // Switches the updater's automatic checks; the field follows the updater. Without an updater, nothing.
    void setNotificationsEnabled(bool enabled);

    const CheckOutcome &checkOutcome() const { return m_checkOutcome; }
    const std::optional<QString> &unavailableMessage() const { return m_unavailableMessage; }
    bool isUpdateAvailable() const { return m_updateAvailable; }
    const std::optional<QString> &availableVersion() const { return m_availableVersion; }
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    const std::optional<QDateTime> &lastCheckedAt() const { return m_lastCheckedAt; }
    bool hasUpdater() const { return m_updater != nullptr; }

Q_SIGNALS:
    // After every write of any field, changed or not: the pages rebuild on it.
    void changed();
    void checkOutcomeChanged();
    void unavailableMessageChanged();
    void updateAvailableChanged();
    void availableVersionChanged();
    void canCheckForUpdatesChanged();
    void notificationsEnabledChanged();
    void lastCheckedAtChanged();

private:
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    void updateWillBeShown(bool shownByDriver, const AvailableUpdate &update, bool userInitiated) override;
    void updateSessionWillFinish() override;
    void didFindValidUpdate(const AvailableUpdate &update) override;
    void didNotFindUpdate() override;
    void didAbortWithError(const UpdaterError &error) override;

    bool hasUsableConfiguration() const;
    void observeUpdater();
    void dropUpdater();

    template<typename T>
    void write(T &field, const T &value, void (AppUpdateController::*notify)());

    UpdaterSettings &m_settings;
    UpdaterFactory m_makeUpdater;
    CheckOutcome m_checkOutcome;
    std::optional<QString> m_unavailableMessage;
    bool m_updateAvailable = false;
    std::optional<QString> m_availableVersion;
    bool m_canCheckForUpdates = false;
    bool m_notificationsEnabled = false;
    std::optional<QDateTime> m_lastCheckedAt;
    QList<QMetaObject::Connection> m_observations;
    std::unique_ptr<AppUpdating> m_updater;
};

} // namespace Corvane
