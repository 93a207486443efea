#include "QuilletKit/Runtime/SystemLaunchAtLoginController.h"

#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

namespace QuilletKit {

class LaunchAtLoginService
{
public:
    virtual ~LaunchAtLoginService() = default;
    virtual bool currentStatus() const = 0;
    virtual bool setEnabled(bool enabled, QString *errorString) = 0;
};

namespace {

const QString entryGroup = QStringLiteral("[Desktop Entry]");
// An entry larger than this is not one we wrote.
constexpr qint64 maximumEntrySize = 64 * 1024;

// One argument of an Exec key: quoted when it holds a reserved character, with '"', '`', '$' and '\' escaped
// inside the quotes, and '%' doubled so that it is not read as a field code.
QString quotedExecArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('%')) {
            quoted += QStringLiteral("%%");
        } else if (needsQuotes && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                                   c == QLatin1Char('\\'))) {
            quoted += QLatin1Char('\\') + c;
        } else {
            quoted += c;
        }
    }
    return needsQuotes ? QLatin1Char('"') + quoted + QLatin1Char('"') : quoted;
}

// The escapes of a string value, applied over the Exec quoting: a backslash doubles again, and a line break can
// never end the key early and start a key of its own.
QString escapedStringValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString execValue(const QString &executablePath)
{
    return escapedStringValue(quotedExecArgument(executablePath));
}

QByteArray entryContents(const QString &executablePath)
{
    const QString contents = entryGroup + QStringLiteral("\nType=Application\nVersion=1.5\nName=") +
                             ProductIdentity::bundleDisplayName + QStringLiteral("\nExec=") +
                             execValue(executablePath) + QStringLiteral("\nTerminal=false\n");
    return contents.toUtf8();
}

// The keys of the [Desktop Entry] group, raw as written; empty when there is no such group.
QHash<QString, QString> entryKeys(const QByteArray &contents)
{
    QHash<QString, QString> keys;
    bool inEntryGroup = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == entryGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inEntryGroup || line.startsWith(QLatin1Char('#')) || equals <= 0) {
            continue;
        }
        keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}

class AutostartEntryService final : public LaunchAtLoginService
{
public:
    explicit AutostartEntryService(const QString &executablePath)
        : m_boundary(QStringLiteral("SystemLaunchAtLoginController"))
        , m_executablePath(executablePath)
    {}

    bool currentStatus() const override
    {
        const QString path = SystemLaunchAtLoginController::autostartEntryPath();
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile() || info.size() > maximumEntrySize) {
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QHash<QString, QString> keys = entryKeys(file.read(maximumEntrySize));
        return keys.value(QStringLiteral("Type")) == QLatin1String("Application") &&
               keys.value(QStringLiteral("Hidden")) != QLatin1String("true") &&
               keys.value(QStringLiteral("Exec")) == execValue(m_executablePath);
    }

    bool setEnabled(bool enabled, QString *errorString) override
    {
        const QString path = SystemLaunchAtLoginController::autostartEntryPath();
        QString error;
        const bool done = enabled ? writeEntry(path, &error) : removeEntry(path, &error);
        if (!done) {
            m_boundary.report(error);
            if (errorString) {
                *errorString = error;
            }
        }
        return done;
    }

private:
    bool writeEntry(const QString &path, QString *error) const
    {
        if (QFileInfo(path).isSymLink()) {
            *error = QStringLiteral("Refusing to write the autostart entry through a symbolic link: ") + path;
            return false;
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("Cannot create the autostart folder: ") + folder;
            return false;
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(entryContents(m_executablePath)) < 0 || !file.commit()) {
            *error =
                QStringLiteral("Cannot write the autostart entry ") + path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        return true;
    }

    bool removeEntry(const QString &path, QString *error) const
    {
        const QFileInfo info(path);
        if (info.isSymLink()) {
            *error = QStringLiteral("Refusing to remove the autostart entry, it is a symbolic link: ") + path;
            return false;
        }
        if (!info.exists()) {
            return true;
        }
        QFile file(path);
        if (!file.remove()) {
            *error =
                QStringLiteral("Cannot remove the autostart entry ") + path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        return true;
    }

    Degradation::Boundary m_boundary;
    QString m_executablePath;
};

class StubbedLaunchAtLoginService final : public LaunchAtLoginService
{
public:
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
    QMutexLocker locker(&m_lock);
    return m_recordedValues;
}

void LaunchAtLoginOutputTracker::record(bool enabled)
{
    QMutexLocker locker(&m_lock);
    m_recordedValues.append(enabled);
}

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
    return std::unique_ptr<SystemLaunchAtLoginController>(new SystemLaunchAtLoginController(
        std::make_unique<StubbedLaunchAtLoginService>(enabled, registrationAccepted)));
}

QString SystemLaunchAtLoginController::autostartEntryPath()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome)
        .filePath(QStringLiteral("autostart/") + ProductIdentity::bundleIdentifier + QStringLiteral(".desktop"));
}

bool SystemLaunchAtLoginController::currentStatus() const
{
    return m_service->currentStatus();
}

bool SystemLaunchAtLoginController::setEnabled(bool enabled, QString *errorString)
{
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
    if (!m_outputTracker) {
        m_outputTracker = std::make_shared<LaunchAtLoginOutputTracker>();
    }
    return m_outputTracker;
}

} // namespace QuilletKit
