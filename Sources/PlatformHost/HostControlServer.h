#pragma once

#include "PlatformHost/HostControlCommands.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace PlatformHost {

class SimulatedDesktop;

// The host's control socket: a local socket in the user's runtime folder that takes one JSON command per line and
// answers each with one JSON line (see HostControlCommands), in order; `scripts/host-control` wraps it.
//
// Only the user who runs the host may connect: the socket is made owner-only and a peer running as anyone else
// is dropped. Text that is not a JSON object is answered with an error; a line longer than 64 KiB, or more than
// 1024 requests waiting at once, are answered with an error that ends the connection.
//
// It holds under a flood, so that the program it lives in keeps its own files and display connection, and a new
// client is still answered: at most `maximumConnections` are served at once (at the cap, the connection idle
// longest is closed to make room; when every one awaits an answer, the new one is closed at once), a connection
// whose peer leaves more than `maximumUnsentReplyBytes` of answers unread is dropped, and running out of file
// descriptors never closes the listening socket (a descriptor kept in reserve lets it take and close the waiting
// connection). Main thread.
class HostControlServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maximumLineLength = 64 * 1024;
    static constexpr qsizetype maximumPendingRequests = 1024;
    static constexpr qsizetype maximumConnections = 64;
    static constexpr qint64 maximumUnsentReplyBytes = 1024 * 1024;

    explicit HostControlServer(SimulatedDesktop &desktop, QObject *parent = nullptr);
    ~HostControlServer() override;

    // "verrow-desktop-host" in the user's runtime folder.
    static QString defaultSocketPath();

    // Refuses when another host answers at `path`; a socket file left behind by a host that is gone is replaced.
    bool listen(const QString &path = defaultSocketPath());
    bool isListening() const { return m_listener >= 0; }
    QString socketPath() const { return m_path; }
    // Connections being served now.
    qsizetype connectionCount() const { return m_connections.size(); }
    // Stops listening, ends every connection and removes the socket file if it is still this server's.
    void close();

private:
    struct Connection
    {
        QByteArray buffer;
        QList<QByteArray> pending;
        bool busy = false;
        // When it last connected or sent something, in the server's own order of events.
        quint64 lastActive = 0;
    };

    enum class Shedding { closedOne, nothingWaits, noReserve };

    void accept();
    // Out of file descriptors: takes the waiting connection with the reserve descriptor and closes it at once.
    Shedding shedWaitingConnection();
    void pauseAccepting();
    void serve(int descriptor);
    // At the cap: ends the connection that has been idle longest, unless every one awaits an answer.
    bool makeRoom();
    void read(QLocalSocket *socket);
    void runPending(QLocalSocket *socket);
    void write(QLocalSocket *socket, const QJsonObject &reply);
    void drop(QLocalSocket *socket);
    // Logs once per episode of refusals, not once per refused connection of a flood.
    void warnOnce(bool &warned, const char *message);
    static bool isSameUser(int descriptor);

    HostControlCommands m_commands;
    QString m_path;
    int m_listener = -1;
    // The socket file this server made, so that close() never removes another host's.
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0;
    QSocketNotifier *m_notifier = nullptr;
    int m_reserve = -1;
    // Accepting pauses for a moment when even the reserve is gone, rather than spin on a waiting connection.
    QTimer *m_resume = nullptr;
    quint64 m_activity = 0;
    bool m_warnedFull = false;
    bool m_warnedDescriptors = false;
    QHash<QLocalSocket *, Connection> m_connections;
};

} // namespace PlatformHost
