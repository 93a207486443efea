#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace XdgBaseDirectories {

namespace {

Q_LOGGING_CATEGORY(lcXdg, "XdgBaseDirectories", QtWarningMsg)

constexpr const char *variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                     "XDG_RUNTIME_DIR"};

void warnIgnored(const char *variable, const QString &value)
{
    qCWarning(lcXdg).noquote() << QStringLiteral("Ignoring %1=\"%2\", which is not an absolute path; the default "
                                                 "folder is used")
                                      .arg(QLatin1String(variable), value);
}

// The user's login name, as Qt names its runtime folder after it; empty when the user has none.
QString userName()
{
    std::vector<char> buffer(4096);
    passwd entry = {};
    passwd *found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < 1024 * 1024) {
        buffer.resize(buffer.size() * 2);
    }
    return found ? QFile::decodeName(found->pw_name) : QString();
}

// Why `path` cannot be the runtime folder, or an empty string when it can. A missing folder is made first (only its
// last part, as Qt does): what is there afterwards is checked, whoever made it.
QString unusableBecause(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QStringLiteral("cannot be made (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat status = {};
    if (::lstat(native.constData(), &status) != 0) {
        return QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISLNK(status.st_mode)) {
        return QStringLiteral("is a link");
    }
    if (!S_ISDIR(status.st_mode)) {
        return QStringLiteral("is not a folder");
    }
    if (status.st_uid != ::geteuid()) {
        return QStringLiteral("belongs to user %1").arg(status.st_uid);
    }
    // As Qt judges it: the sticky bit of a folder everyone may write to changes nothing.
    if ((status.st_mode & 0777) != S_IRWXU) {
        return QStringLiteral("has mode %1, not 0700").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    return {};
}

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
            warnIgnored(variable, value);
            qunsetenv(variable);
        }
    }
}

QString runtimeDirectory()
{
    const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(named)) {
        const QString refusal = unusableBecause(named);
        if (refusal.isEmpty()) {
            return named;
        }
        qCWarning(lcXdg).noquote() << QStringLiteral("Not using XDG_RUNTIME_DIR=\"%1\", which %2").arg(named, refusal);
    } else if (!named.isEmpty()) {
        warnIgnored("XDG_RUNTIME_DIR", named);
    }
    // Empty when $TMPDIR names no folder: Qt would then make its runtime folder at the root of the file system.
    const QString temporary = QDir::tempPath();
    const QString fallback = temporary + QStringLiteral("/runtime-") + userName();
    const QString refusal =
        temporary.isEmpty() ? QStringLiteral("is not made: TMPDIR names no folder") : unusableBecause(fallback);
    if (!refusal.isEmpty()) {
        qCWarning(lcXdg).noquote() << QStringLiteral("No runtime folder: %1 %2").arg(fallback, refusal);
        return {};
    }
    if (!named.isEmpty()) {
        qCWarning(lcXdg).noquote() << QStringLiteral("The runtime folder is %1").arg(fallback);
    }
    return fallback;
}

void settleRuntimeDirectory()
{
    const QString runtime = runtimeDirectory();
    if (!runtime.isEmpty()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
}

} // namespace XdgBaseDirectories
