#pragma once

#include <QString>
#include <QStringList>

namespace Corvane {

// A login item as an XDG autostart entry, "<config home>/autostart/<entry name>.desktop", that starts one
// executable. The entry is written whole (a reader never sees half a file) and never through a symbolic link:
// when the entry's path is a link, writing and removing both fail and leave it alone. Only a regular file that
// starts this executable and is not hidden counts as registered. Writes no log of its own: callers say what
// failed, in their own words and places.
class AutostartEntry
{
public:
    AutostartEntry(const QString &entryName, const QString &applicationName, const QString &executablePath);

    // Under $XDG_CONFIG_HOME (or ~/.config).
    static QString pathFor(const QString &entryName);
    QString path() const { return pathFor(m_entryName); }
    const QString &executablePath() const { return m_executablePath; }

    bool isRegistered() const;
    // Both return false and say why in `error` when they fail.
    bool write(QString *error) const;
    bool remove(QString *error) const;
    // Removes the temporaries an interrupted write left beside the entry, once no running writer can hold them;
    // answers their names. For the entry's one owner, when it starts.
    QStringList removeStaleTemporaries() const;

private:
    QString m_entryName;
    QString m_applicationName;
    QString m_executablePath;
};

} // namespace Corvane
