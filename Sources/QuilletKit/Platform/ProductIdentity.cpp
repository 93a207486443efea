#include "QuilletKit/Platform/ProductIdentity.h"

#include <QDir>
#include <QStandardPaths>

namespace QuilletKit::ProductIdentity {

const QUrl &designerWebsite()
{
    static const QUrl url(QStringLiteral("https://harbrook.example/"));
    return url;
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

} // namespace QuilletKit::ProductIdentity
