#pragma once

#include "PlatformHost/HostControlCommands.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QLocalServer;
class QLocalSocket;

namespace PlatformHost {

class SimulatedDesktop;

// The host's control socket: a local socket in the user's runtime folder that takes one JSON command per line and
// answers each with one JSON line (see HostControlCommands), in order; `scripts/host-control` wraps it.
//
// Only the user who runs the host may connect: the socket is made owner-only and a peer running as anyone else
// is dropped. Text that is not a JSON object is answered with an error; a line longer than 64 KiB, or more than
// 1024 requests waiting at once, are answered with an error that ends the connection. Main thread.
class HostControlServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maximumLineLength = 64 * 1024;
    static constexpr qsizetype maximumPendingRequests = 1024;

    explicit HostControlServer(SimulatedDesktop &desktop, QObject *parent = nullptr);
    ~HostControlServer() override;

    // "verrow-desktop-host" in the user's runtime folder.
    static QString defaultSocketPath();

    // Refuses when another host answers at `path`; a socket file left behind by a host that is gone is replaced.
    bool listen(const QString &path = defaultSocketPath());
    bool isListening() const;
    QString socketPath() const;
    void close();

private:
    struct Connection
    {
        QByteArray buffer;
        QList<QByteArray> pending;
        bool busy = false;
    };

    void accept();
    void read(QLocalSocket *socket);
    void runPending(QLocalSocket *socket);
    static void write(QLocalSocket *socket, const QJsonObject &reply);
    static bool isSameUser(QLocalSocket *socket);

    HostControlCommands m_commands;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, Connection> m_connections;
};

} // namespace PlatformHost
