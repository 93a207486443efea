#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QDir>
#include <QLoggingCategory>

namespace XdgBaseDirectories {

namespace {

Q_LOGGING_CATEGORY(lcXdg, "XdgBaseDirectories", QtWarningMsg)

constexpr const char *variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                     "XDG_RUNTIME_DIR"};

} // namespace

QString directory(const char *variable, const QString &defaultInHome)
{
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? value : QDir::home().filePath(defaultInHome);
}

void ignoreRelativeDirectories()
{
    for (const char *variable : variables) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty() && !QDir::isAbsolutePath(value)) {
            qCWarning(lcXdg).noquote() << QStringLiteral("Ignoring %1=\"%2\", which is not an absolute path; the "
                                                         "default folder is used")
                                              .arg(QLatin1String(variable), value);
            qunsetenv(variable);
        }
    }
}

} // namespace XdgBaseDirectories
