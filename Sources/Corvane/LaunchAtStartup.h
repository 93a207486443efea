#pragma once

#include "Corvane/AutostartEntry.h"

#include <QObject>
#include <QString>

#include <optional>

namespace Corvane {

// Whether the application starts when the user logs in, mirrored from its XDG autostart entry; registers or
// removes that entry on request and keeps the last error for display. It reads the entry in refresh() only, never
// at construction. Lives on the main thread.
class LaunchAtStartup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool requiresApproval READ requiresApproval NOTIFY requiresApprovalChanged)
    Q_PROPERTY(bool isChanging READ isChanging NOTIFY isChangingChanged)

public:
    // The login item's status, with the raw values the login-item service uses.
    enum class Status {
        NotRegistered = 0,
        Enabled = 1,
        // Never reported for an autostart entry: the desktop starts what the entry names without asking anyone.
        // Kept so that the model and its row handle a login-item service that does ask.
        RequiresApproval = 2,
        // The program the entry would start is not there.
        NotFound = 3,
    };

    // The entry "<entryName>.desktop" starting `executablePath`, the running executable when empty.
    LaunchAtStartup(const QString &entryName, const QString &applicationName, const QString &executablePath = {},
                    QObject *parent = nullptr);
    ~LaunchAtStartup() override;

    bool isEnabled() const { return m_enabled; }
    bool requiresApproval() const { return m_requiresApproval; }
    // Why the last toggle() failed; cleared by the next toggle() only.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isChanging() const { return m_isChanging; }

    Status status() const;
    const AutostartEntry &entry() const { return m_entry; }

    // Reads the entry's status into `enabled` and `requiresApproval`.
    void refresh();
    // Registers the entry when it is not registered, removes it otherwise. A call while one runs does nothing.
    void toggle();
    // Shows the autostart folder, where the desktop keeps its login items.
    void openLoginItems() const;

Q_SIGNALS:
    void enabledChanged();
    void requiresApprovalChanged();
    void errorMessageChanged();
    void isChangingChanged();

private:
    void setEnabled(bool enabled);
    void setRequiresApproval(bool requiresApproval);
    void setErrorMessage(const std::optional<QString> &message);
    void setIsChanging(bool isChanging);

    AutostartEntry m_entry;
    bool m_enabled = false;
    bool m_requiresApproval = false;
    std::optional<QString> m_errorMessage;
    bool m_isChanging = false;
};

} // namespace Corvane
