/*
 * Backs the launch-at-login controller with one of two LaunchAtLoginService implementations: an
 * autostart entry on disk, or an in-memory stub built by create_null. The controller forwards
 * status reads and changes to its service. Once track_statusChanges has been called, it records
 * each change the service accepted into a shared tracker, and a refused change is never recorded.
 */
#include "QuilletKit/Runtime/SystemLaunchAtLoginController.h"

#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "Corvane/AutostartEntry.h"

#include <QCoreApplication>

namespace QuilletKit {

// The seam between the controller and where registration lives. setEnabled returns false when the
// change did not happen and may fill errorString, which callers may pass as null.
class LaunchAtLoginService
{
public:
    virtual ~LaunchAtLoginService() = default;
    virtual bool currentStatus() const = 0;
    virtual bool setEnabled(bool enabled, QString *errorString) = 0;
};

namespace {

class AutostartEntryService final : public LaunchAtLoginService
{
public:
    explicit AutostartEntryService(const QString &executablePath)
        : m_boundary(QStringLiteral("SystemLaunchAtLoginController"))
        , m_entry(ProductIdentity::bundleIdentifier, ProductIdentity::bundleDisplayName, executablePath)
    {
        // Runs once per construction, so temporaries left by an interrupted save are swept before
        // the first read or write. Each removed name is reported through the boundary.
        for (const QString &name : m_entry.removeStaleTemporaries()) {
            m_boundary.report(QStringLiteral("Removed %1, left behind by an interrupted save").arg(name));
        }
    }

    bool currentStatus() const override { return m_entry.isRegistered(); }

    bool setEnabled(bool enabled, QString *errorString) override
    {
        QString error;
        // Enabling writes the entry and disabling removes it. On failure the error always goes to
        // the boundary, and to the caller only when a destination was given.
        const bool done = enabled ? m_entry.write(&error) : m_entry.remove(&error);
        if (!done) {
            m_boundary.report(error);
            if (errorString) {
                *errorString = error;
            }
        }
        return done;
    }

private:
    Degradation::Boundary m_boundary;
    Corvane::AutostartEntry m_entry;
};

class StubbedLaunchAtLoginService final : public LaunchAtLoginService
{
public:
    // With registrationAccepted false, every change is refused with "Denied" and the status stays
    // as constructed. With it true, any value is applied, including the current one.
    StubbedLaunchAtLoginService(bool enabled, bool registrationAccepted)
        : m_enabled(enabled)
        , m_registrationAccepted(registrationAccepted)
    {}

    bool currentStatus() const override { return m_enabled; }

    bool setEnabled(bool enabled, QString *errorString) override
    {
        if (!m_registrationAccepted) {
            if (errorString) {
                *errorString = QStringLiteral("Denied");
            }
            return false;
        }
        m_enabled = enabled;
        return true;
    }

private:
    bool m_enabled;
    const bool m_registrationAccepted;
};

} // namespace

QList<bool> LaunchAtLoginOutputTracker::values() const
{
    // values() returns a copy taken under the lock, so a reader never sees a half-appended list
    // while record() runs on another thread.
    QMutexLocker locker(&m_lock);
    return m_recordedValues;
}

void LaunchAtLoginOutputTracker::record(bool enabled)
{
    QMutexLocker locker(&m_lock);
    m_recordedValues.append(enabled);
}

// Constructors chain from the running executable's path, to an autostart-entry service for it, to
// the private constructor that only stores the service.
SystemLaunchAtLoginController::SystemLaunchAtLoginController()
    : SystemLaunchAtLoginController(QCoreApplication::applicationFilePath())
{}

SystemLaunchAtLoginController::SystemLaunchAtLoginController(const QString &executablePath)
    : SystemLaunchAtLoginController(std::make_unique<AutostartEntryService>(executablePath))
{}

SystemLaunchAtLoginController::SystemLaunchAtLoginController(std::unique_ptr<LaunchAtLoginService> service)
    : m_service(std::move(service))
{}

SystemLaunchAtLoginController::~SystemLaunchAtLoginController() = default;

std::unique_ptr<SystemLaunchAtLoginController> SystemLaunchAtLoginController::create_null(bool enabled,
                                                                                          bool registrationAccepted)
{
    // Plain new is used because make_unique cannot reach the private constructor.
    return std::unique_ptr<SystemLaunchAtLoginController>(new SystemLaunchAtLoginController(
        std::make_unique<StubbedLaunchAtLoginService>(enabled, registrationAccepted)));
}

QString SystemLaunchAtLoginController::autostartEntryPath()
{
    return Corvane::AutostartEntry::pathFor(ProductIdentity::bundleIdentifier);
}

bool SystemLaunchAtLoginController::currentStatus() const
{
    return m_service->currentStatus();
}

bool SystemLaunchAtLoginController::setEnabled(bool enabled, QString *errorString)
{
    // A refused change returns before the tracker is touched. Any error text has already been
    // written by the service.
    if (!m_service->setEnabled(enabled, errorString)) {
        return false;
    }
    if (m_outputTracker) {
        m_outputTracker->record(enabled);
    }
    return true;
}

std::shared_ptr<LaunchAtLoginOutputTracker> SystemLaunchAtLoginController::track_statusChanges()
{
    // Created lazily on the first call, and every later call hands out the same tracker. Changes
    // made before that first call are not recorded anywhere.
    if (!m_outputTracker) {
        m_outputTracker = std::make_shared<LaunchAtLoginOutputTracker>();
    }
    return m_outputTracker;
}

} // namespace QuilletKit
