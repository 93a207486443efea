#include "Corvane/AutostartEntry.h"

#include "AtomicFile/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace Corvane {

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

QByteArray entryContents(const QString &applicationName, const QString &executablePath)
{
    const QString contents = entryGroup + QStringLiteral("\nType=Application\nName=") +
                             escapedStringValue(applicationName) + QStringLiteral("\nExec=") +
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

} // namespace

AutostartEntry::AutostartEntry(const QString &entryName, const QString &applicationName, const QString &executablePath)
    : m_entryName(entryName)
    , m_applicationName(applicationName)
    , m_executablePath(executablePath)
{}

QString AutostartEntry::pathFor(const QString &entryName)
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("autostart/") + entryName + QStringLiteral(".desktop"));
}

bool AutostartEntry::isRegistered() const
{
    const QString entryPath = path();
    const QFileInfo info(entryPath);
    if (info.isSymLink() || !info.isFile() || info.size() > maximumEntrySize) {
        return false;
    }
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QHash<QString, QString> keys = entryKeys(file.read(maximumEntrySize));
    return keys.value(QStringLiteral("Type")) == QLatin1String("Application") &&
           keys.value(QStringLiteral("Hidden")) != QLatin1String("true") &&
           keys.value(QStringLiteral("Exec")) == execValue(m_executablePath);
}

bool AutostartEntry::write(QString *error) const
{
    const QString entryPath = path();
    if (QFileInfo(entryPath).isSymLink()) {
        *error = QStringLiteral("Refusing to write the autostart entry through a symbolic link: ") + entryPath;
        return false;
    }
    const QString folder = QFileInfo(entryPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Cannot create the autostart folder: ") + folder;
        return false;
    }
    // Never through a link: one put there since the check above is replaced, not followed.
    if (const auto failure = AtomicFile::replace(entryPath, entryContents(m_applicationName, m_executablePath))) {
        *error = failure->description();
        return false;
    }
    return true;
}

QStringList AutostartEntry::removeStaleTemporaries() const
{
    return AtomicFile::removeStaleTemporaries(path());
}

bool AutostartEntry::remove(QString *error) const
{
    const QString entryPath = path();
    const QFileInfo info(entryPath);
    if (info.isSymLink()) {
        *error = QStringLiteral("Refusing to remove the autostart entry, it is a symbolic link: ") + entryPath;
        return false;
    }
    if (!info.exists()) {
        return true;
    }
    QFile file(entryPath);
    if (!file.remove()) {
        *error = QStringLiteral("Cannot remove the autostart entry ") + entryPath + QStringLiteral(": ") +
                 file.errorString();
        return false;
    }
    return true;
}

} // namespace Corvane
