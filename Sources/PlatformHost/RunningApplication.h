#pragma once

#include <QString>

#include <optional>

namespace PlatformHost {

// One process as the workspace lists it. A process may lack a bundle identifier (helpers, scripts).
struct RunningApplication
{
    qint32 pid = 0;
    std::optional<QString> bundleIdentifier;
    QString localizedName;

    friend bool operator==(const RunningApplication &, const RunningApplication &) = default;
};

// The system processes the host runs and the kit looks for by bundle identifier.
inline QString dockBundleIdentifier()
{
    return QStringLiteral("com.apple.dock");
}

inline QString windowManagerBundleIdentifier()
{
    return QStringLiteral("com.apple.WindowManager");
}

// Started, and announced by a launch notification, each time Mission Control opens.
inline QString missionControlLauncherBundleIdentifier()
{
    return QStringLiteral("com.apple.exposelauncher");
}

} // namespace PlatformHost
