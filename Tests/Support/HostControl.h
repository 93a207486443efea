#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QString>

namespace TestSupport {

// The answer of a running program's desktop host to one request on its control socket (in `runtimeFolder`), as
// scripts/host-control asks it; an empty object when no host is there or none answers within `timeoutMs`. Needs
// Qt6::Network.
inline QJsonObject askHost(const QString &runtimeFolder, const QJsonObject &request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(runtimeFolder + QStringLiteral("/verrow-desktop-host"));
    if (!socket.waitForConnected(1000)) {
        return {};
    }
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            return {};
        }
    }
    return QJsonDocument::fromJson(socket.readLine()).object();
}

} // namespace TestSupport
