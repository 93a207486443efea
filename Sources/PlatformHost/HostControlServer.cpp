#include "PlatformHost/HostControlServer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace PlatformHost {

namespace {

Q_LOGGING_CATEGORY(lcControl, "PlatformHost.Control", QtWarningMsg)

// How long a host already listening gets to answer before its socket counts as left behind.
constexpr int liveHostWaitMilliseconds = 200;

} // namespace

HostControlServer::HostControlServer(SimulatedDesktop &desktop, QObject *parent)
    : QObject(parent)
    , m_commands(desktop)
{}

HostControlServer::~HostControlServer()
{
    close();
}

QString HostControlServer::defaultSocketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/verrow-desktop-host");
}

bool HostControlServer::listen(const QString &path)
{
    close();
    if (path.isEmpty()) {
        qCWarning(lcControl) << "No runtime folder for the control socket";
        return false;
    }
    if (QFileInfo::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(liveHostWaitMilliseconds)) {
            qCWarning(lcControl) << "Another desktop host already listens at" << path;
            return false;
        }
        QLocalServer::removeServer(path);
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qCWarning(lcControl) << "Cannot listen at" << path << m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &HostControlServer::accept);
    return true;
}

bool HostControlServer::isListening() const
{
    return m_server && m_server->isListening();
}

QString HostControlServer::socketPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void HostControlServer::close()
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
    m_connections.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

void HostControlServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!isSameUser(socket)) {
            qCWarning(lcControl) << "Dropped a control connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.insert(socket, Connection{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void HostControlServer::read(QLocalSocket *socket)
{
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end()) {
        return;
    }
    connection->buffer.append(socket->readAll());
    bool overlong = false;
    qsizetype newline = 0;
    while ((newline = connection->buffer.indexOf('\n')) >= 0 && !overlong) {
        overlong = newline > maximumLineLength;
        connection->pending.append(connection->buffer.left(newline));
        connection->buffer.remove(0, newline + 1);
    }
    overlong = overlong || connection->buffer.size() > maximumLineLength;
    if (overlong || connection->pending.size() > maximumPendingRequests) {
        qCWarning(lcControl) << "Dropped a control connection that sent more than it may";
        write(socket, HostControlCommands::failure(QStringLiteral("request too long, or too many at once")));
        m_connections.remove(socket);
        // Not a graceful close: that would wait for a peer that may go on sending.
        socket->flush();
        socket->abort();
        socket->deleteLater();
        return;
    }
    runPending(socket);
}

void HostControlServer::runPending(QLocalSocket *socket)
{
    while (true) {
        const auto connection = m_connections.find(socket);
        if (connection == m_connections.end() || connection->busy || connection->pending.isEmpty()) {
            return;
        }
        const QByteArray line = connection->pending.takeFirst().trimmed();
        if (line.isEmpty()) {
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            write(socket, HostControlCommands::failure(QStringLiteral("a request is one JSON object per line")));
            continue;
        }
        connection->busy = true;
        // An answer given at once lets this loop go on; one given on a later turn (input is answered once
        // delivered) starts the next request itself, if the connection is still there.
        const auto looping = std::make_shared<bool>(true);
        m_commands.execute(document.object(),
                           [this, looping, guard = QPointer<QLocalSocket>(socket)](const QJsonObject &reply) {
                               if (!guard || !m_connections.contains(guard)) {
                                   return;
                               }
                               m_connections[guard].busy = false;
                               write(guard, reply);
                               if (!*looping) {
                                   runPending(guard);
                               }
                           });
        *looping = false;
    }
}

void HostControlServer::write(QLocalSocket *socket, const QJsonObject &reply)
{
    socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
}

bool HostControlServer::isSameUser(QLocalSocket *socket)
{
#ifdef Q_OS_LINUX
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

} // namespace PlatformHost
