/*
 * Builds the product's website addresses, its icon, and the paths of its state file, crash capture
 * folder and instance lock from the header's constants. Each default path function passes the
 * user's generic data location to the matching function that takes a data home, so tests can pass
 * a folder of their own.
 */
#include "QuilletKit/Platform/ProductIdentity.h"

#include <QDir>
#include <QStandardPaths>

namespace QuilletKit::ProductIdentity {

const QUrl &designerWebsite()
{
    // A function-local static is built once on the first call, which keeps the returned reference
    // valid for the rest of the run.
    static const QUrl url(QStringLiteral("https://harbrook.example/"));
    return url;
}

QIcon applicationIcon()
{
    return QIcon(QStringLiteral(":/QuilletKit/com.harbrook.verrow.png"));
}

const QUrl &productWebsite()
{
    static const QUrl url(QStringLiteral("https://harbrook.example/verrow/"));
    return url;
}

QString stateFilePath(const QString &dataHome)
{
    return QDir(dataHome).filePath(persistenceDirectoryName + QLatin1Char('/') + persistenceFileName);
}

QString defaultStateFilePath()
{
    return stateFilePath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString crashCaptureDirectoryPath(const QString &dataHome)
{
    // The folder name and "/CrashCapture" are joined into one relative path before QDir adds it to
    // the data home.
    return QDir(dataHome).filePath(persistenceDirectoryName + QStringLiteral("/CrashCapture"));
}

QString defaultCrashCaptureDirectoryPath()
{
    return crashCaptureDirectoryPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString instanceLockPath(const QString &dataHome)
{
    return QDir(dataHome).filePath(persistenceDirectoryName + QLatin1Char('/') + instanceLockFileName);
}

QString defaultInstanceLockPath()
{
    return instanceLockPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

} // namespace QuilletKit::ProductIdentity
