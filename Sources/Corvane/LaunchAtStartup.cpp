/*
 * Mirrors the autostart entry into observable properties. status() derives the state from the file
 * system, refresh() copies that state into enabled and requiresApproval, and toggle() writes or
 * removes the entry and then refreshes. Each setter emits its change signal only when the value
 * really changes, so views that rebuild on every signal are not rebuilt for nothing.
 */
#include "Corvane/LaunchAtStartup.h"

#include "Corvane/Logging.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace Corvane {

LaunchAtStartup::LaunchAtStartup(const QString &entryName, const QString &applicationName,
                                 const QString &executablePath, QObject *parent)
    : QObject(parent)
    , m_entry(entryName, applicationName,
              executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath)
{}

LaunchAtStartup::~LaunchAtStartup() = default;

LaunchAtStartup::Status LaunchAtStartup::status() const
{
    // A missing executable comes before registration: an entry that starts nothing reports
    // NotFound, and refresh() then leaves enabled false.
    if (!QFileInfo(m_entry.executablePath()).isFile()) {
        return Status::NotFound;
    }
    return m_entry.isRegistered() ? Status::Enabled : Status::NotRegistered;
}

void LaunchAtStartup::refresh()
{
    const Status current = status();
    setEnabled(current == Status::Enabled);
    setRequiresApproval(current == Status::RequiresApproval);
}

void LaunchAtStartup::toggle()
{
    // The busy flag stops reentry, for example from a slot on isChangingChanged that calls
    // toggle() again while this call runs.
    if (m_isChanging) {
        return;
    }
    setIsChanging(true);
    setErrorMessage(std::nullopt);
    QString error;
    const Status current = status();
    // NotFound counts as unregistered, so a toggle in that state tries to write the entry.
    const bool registered = current == Status::Enabled || current == Status::RequiresApproval;
    const bool done = registered ? m_entry.remove(&error) : m_entry.write(&error);
    if (!done) {
        setErrorMessage(error);
        qCWarning(launchAtStartupLog).noquote() << QStringLiteral("LaunchAtStartup: ") + error;
    }
    setIsChanging(false);
    // Refreshing after the busy flag clears publishes the real registration state, also when the
    // write or remove failed.
    refresh();
}

void LaunchAtStartup::openLoginItems() const
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_entry.path()).absolutePath()));
}

void LaunchAtStartup::setEnabled(bool enabled)
{
    if (m_enabled == enabled) {
        return;
    }
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

void LaunchAtStartup::setRequiresApproval(bool requiresApproval)
{
    if (m_requiresApproval == requiresApproval) {
        return;
    }
    m_requiresApproval = requiresApproval;
    Q_EMIT requiresApprovalChanged();
}

void LaunchAtStartup::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message) {
        return;
    }
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void LaunchAtStartup::setIsChanging(bool isChanging)
{
    if (m_isChanging == isChanging) {
        return;
    }
    m_isChanging = isChanging;
    Q_EMIT isChangingChanged();
}

} // namespace Corvane
