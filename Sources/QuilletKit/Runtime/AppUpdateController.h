#pragma once

#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Runtime/AppUpdating.h"

#include <QObject>

#include <memory>
#include <optional>

namespace Concurrency {
class Scheduler;
}

namespace Corvane {
class UpdaterSettings;
}

namespace QuilletKit {

class UserDefaults;

// The menu bar's view of the software updater: it starts the updater, passes on checks and the automatic-check
// switch, and publishes whether an update is being announced and, when the updater cannot start, a sentence for
// the user. Failures of single checks are the updater's to show. Besides each property's own notice, `willChange`
// tells observers of the whole object just before any of its properties changes, and of the updater's two
// properties once more after they changed. Lives on the main thread.
class AppUpdateController
    : public QObject
    , public AppUpdaterDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ isUpdateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled NOTIFY
                   notificationsEnabledChanged)

public:
    static const QString &unavailableText();

    explicit AppUpdateController(std::unique_ptr<AppUpdating> updater, QObject *parent = nullptr);
    ~AppUpdateController() override;

    // Over the feed updater configured in `defaults`, with its windows; both arguments must outlive it.
    static std::unique_ptr<AppUpdateController> createSystem(UserDefaults &defaults, Concurrency::Scheduler &scheduler);

    void start();
    void checkForUpdates();
    bool canCheckForUpdates() const;
    bool notificationsEnabled() const;
    void setNotificationsEnabled(bool enabled);

    bool isUpdateAvailable() const { return m_updateAvailable; }
    // Set once, by a failed start, and never cleared.
    const std::optional<QString> &unavailableMessage() const { return m_unavailableMessage; }

Q_SIGNALS:
    void willChange();
    void updateAvailableChanged();
    void unavailableMessageChanged();
    void canCheckForUpdatesChanged();
    void notificationsEnabledChanged();

private:
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    void updateWillBeShown(bool shownByDriver, const AvailableUpdate &update, bool userInitiated) override;
    void updateSessionWillFinish() override;
    void setUpdateAvailable(bool available);

    bool m_updateAvailable = false;
    std::optional<QString> m_unavailableMessage;
    Degradation::Boundary m_boundary;
    // The system updater's view of the user defaults; outlives the updater.
    std::unique_ptr<Corvane::UpdaterSettings> m_updaterSettings;
    std::unique_ptr<AppUpdating> m_updater;
};

} // namespace QuilletKit
