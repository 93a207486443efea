#pragma once

#include "QuilletKit/Runtime/LaunchAtLoginControlling.h"

#include <QList>
#include <QMutex>

#include <memory>

namespace QuilletKit {

class LaunchAtLoginService;

// Every value a successful registration change passed, oldest first. Thread-safe.
class LaunchAtLoginOutputTracker
{
public:
    QList<bool> values() const;
    void record(bool enabled);

private:
    mutable QMutex m_lock;
    QList<bool> m_recordedValues;
};

// The login item as an XDG autostart entry, "<config home>/autostart/<bundle identifier>.desktop", that starts
// the running executable. The entry is written whole (a reader never sees half a file) and never through a
// symbolic link: when the entry's path is a link, registering and unregistering both fail and leave it alone.
// Only a regular file that starts this executable and is not hidden counts as registered.
class SystemLaunchAtLoginController final : public LaunchAtLoginControlling
{
public:
    // An entry for QCoreApplication::applicationFilePath().
    SystemLaunchAtLoginController();
    explicit SystemLaunchAtLoginController(const QString &executablePath);
    ~SystemLaunchAtLoginController() override;

    // In memory: starts as `enabled`; a change is refused unless `registrationAccepted`.
    static std::unique_ptr<SystemLaunchAtLoginController> create_null(bool enabled, bool registrationAccepted);

    // Under $XDG_CONFIG_HOME (or ~/.config).
    static QString autostartEntryPath();

    bool currentStatus() const override;
    bool setEnabled(bool enabled, QString *errorString = nullptr) override;

    // The controller's one tracker; it records every successful change from the first call on.
    std::shared_ptr<LaunchAtLoginOutputTracker> track_statusChanges();

private:
    explicit SystemLaunchAtLoginController(std::unique_ptr<LaunchAtLoginService> service);

    std::unique_ptr<LaunchAtLoginService> m_service;
    std::shared_ptr<LaunchAtLoginOutputTracker> m_outputTracker;
};

} // namespace QuilletKit
