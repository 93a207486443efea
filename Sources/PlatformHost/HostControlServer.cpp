/*
 * Runs a Unix-domain stream socket that reads newline-separated JSON requests from each
 * connection, hands each one to HostControlCommands and writes one compact JSON line back.
 * listen() binds and restricts the socket file and records its device and inode, and a
 * QSocketNotifier then calls accept() whenever connections wait. serve() checks the peer's user
 * and registers a QLocalSocket with its own Connection record. read() cuts the buffer into pending
 * lines, and runPending() runs them one at a time per connection, so replies keep request order. A
 * reserve descriptor and a pause timer keep the listener alive when descriptors run out, and
 * close() tears all of it down.
 */
#include "PlatformHost/HostControlServer.h"

#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace PlatformHost {

namespace {

// Warnings and above show by default; this category's debug and info messages stay off unless
// logging rules enable them.
Q_LOGGING_CATEGORY(lcControl, "PlatformHost.Control", QtWarningMsg)

// How long a host already listening gets to answer before its socket counts as left behind.
constexpr int liveHostWaitMilliseconds = 200;
// How long accepting rests when the process has no file descriptor or memory left at all.
constexpr int descriptorRetryMilliseconds = 100;
// Caps one accept() call; the notifier fires again while connections still wait, so a longer queue
// is taken on later turns.
constexpr int acceptsPerWakeUp = 256;

} // namespace

HostControlServer::HostControlServer(SimulatedDesktop &desktop, QObject *parent)
    : QObject(parent)
    , m_commands(desktop)
    , m_resume(new QTimer(this))
{
    m_resume->setSingleShot(true);
    m_resume->setInterval(descriptorRetryMilliseconds);
    // Resumes the notifier that pauseAccepting() disabled; the null check covers a server whose
    // notifier close() already deleted.
    connect(m_resume, &QTimer::timeout, this, [this] {
        if (m_notifier) {
            m_notifier->setEnabled(true);
        }
    });
}

HostControlServer::~HostControlServer()
{
    close();
}

QString HostControlServer::defaultSocketPath()
{
    const QString runtime = XdgBaseDirectories::runtimeDirectory();
    // An empty runtime folder gives an empty path, which listen() refuses.
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/verrow-desktop-host");
}

bool HostControlServer::listen(const QString &path)
{
    // Listening again first releases the previous socket, its connections and its file.
    close();
    if (path.isEmpty()) {
        qCWarning(lcControl) << "No runtime folder for the control socket";
        return false;
    }
    const QByteArray encodedPath = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero that the zero-initialised address supplies, so
    // a path as long as sun_path itself is refused.
    if (size_t(encodedPath.size()) >= sizeof(address.sun_path)) {
        qCWarning(lcControl) << "The control socket's path is too long:" << path;
        return false;
    }
    std::memcpy(address.sun_path, encodedPath.constData(), size_t(encodedPath.size()));
    // A probe that connects proves a live host; one that fails within 200 ms marks the file as
    // left behind, which is removed so bind() does not fail on an existing path.
    if (QFileInfo::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(liveHostWaitMilliseconds)) {
            qCWarning(lcControl) << "Another desktop host already listens at" << path;
            return false;
        }
        QFile::remove(path);
    }
    // Non-blocking, so accept4() in accept() answers EAGAIN on an empty queue rather than stalling
    // the event loop.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        qCWarning(lcControl) << "Cannot make the control socket:" << std::strerror(errno);
        return false;
    }
    // The stat after bind records which file this server made, for the check in close().
    struct stat status = {};
    // Owner-only at once; a peer that connects before the mode is set is still checked by its credentials.
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
        ::chmod(encodedPath.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener, SOMAXCONN) != 0 ||
        ::stat(encodedPath.constData(), &status) != 0) {
        // errno belongs to whichever of bind, chmod, listen or stat failed first, because the ||
        // chain stops there.
        qCWarning(lcControl) << "Cannot listen at" << path << std::strerror(errno);
        ::close(listener);
        return false;
    }
    m_listener = listener;
    m_path = path;
    m_socketDevice = quint64(status.st_dev);
    m_socketInode = quint64(status.st_ino);
    // A descriptor kept open only so that, at EMFILE, closing it frees a slot to accept and close
    // one waiting connection.
    m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_notifier = new QSocketNotifier(qintptr(listener), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HostControlServer::accept);
    return true;
}

void HostControlServer::close()
{
    // Input already delivered is answered: Quit clicked through the socket ends the program before another turn.
    if (!m_connections.isEmpty()) {
        // Replies for delivered input are written before the sockets are aborted below.
        m_commands.answerDeliveredInput();
    }
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        // Disconnecting first keeps each socket's disconnected handler from removing entries of
        // m_connections while this loop walks it.
        it.key()->disconnect(this);
        it.key()->flush();
        it.key()->abort();
        it.key()->deleteLater();
    }
    m_connections.clear();
    m_resume->stop();
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
        struct stat status = {};
        const QByteArray encodedPath = QFile::encodeName(m_path);
        // lstat does not follow a symlink, and a matching device and inode show the file is still
        // the one this server bound; a file another host put there is left alone.
        if (::lstat(encodedPath.constData(), &status) == 0 && quint64(status.st_dev) == m_socketDevice &&
            quint64(status.st_ino) == m_socketInode) {
            ::unlink(encodedPath.constData());
        }
    }
    if (m_reserve >= 0) {
        ::close(m_reserve);
        m_reserve = -1;
    }
    m_path.clear();
}

void HostControlServer::accept()
{
    // A bounded number per wake-up, so that a flood of connections cannot hold up the rest of the program; the
    // notifier wakes again for the others.
    for (int taken = 0; taken < acceptsPerWakeUp && m_listener >= 0; ++taken) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            // A success ends the out-of-descriptors episode, so the next one logs again.
            m_warnedDescriptors = false;
            serve(descriptor);
            continue;
        }
        switch (errno) {
        // These fail only this attempt; the loop counter still advances, so retries stay within
        // the cap.
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EMFILE:
        case ENFILE:
            // Reported before the queue is looked at, so perhaps nothing waits at all.
            switch (shedWaitingConnection()) {
            case Shedding::closedOne:
                warnOnce(m_warnedDescriptors, "Out of file descriptors: closing control connections as they come");
                continue;
            case Shedding::nothingWaits:
                return;
            case Shedding::noReserve:
                pauseAccepting();
                return;
            }
            // Reached only if shedWaitingConnection() answers a value outside the three cases
            // above.
            return;
        case ENOBUFS:
        case ENOMEM:
            pauseAccepting();
            return;
        default:
            // Nothing waits (EAGAIN), or an error of this attempt only: the socket stays up either way.
            return;
        }
    }
}

// Used when even shedding cannot take a connection; the timer turns the notifier back on after 100
// ms.
void HostControlServer::pauseAccepting()
{
    // The waiting connection would wake the notifier again at once.
    m_notifier->setEnabled(false);
    m_resume->start();
}

HostControlServer::Shedding HostControlServer::shedWaitingConnection()
{
    // Without a reserve nothing can be shed; reopening it now lets the next episode shed once the
    // pause has passed.
    if (m_reserve < 0) {
        m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        return Shedding::noReserve;
    }
    ::close(m_reserve);
    // No SOCK_NONBLOCK here because the descriptor is closed at once.
    const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    // errno is saved because the close() and open() below may change it.
    const int error = errno;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    // The reserve is reopened at once so the next shedding has one; if open fails it stays -1 and
    // the next call answers noReserve.
    m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        return Shedding::closedOne;
    }
    // EAGAIN means the EMFILE came although nothing waited, so accepting just stops for this turn.
    return error == EAGAIN || error == EWOULDBLOCK ? Shedding::nothingWaits : Shedding::noReserve;
}

void HostControlServer::serve(int descriptor)
{
    // Checked before any slot is counted, so a refused peer never makes another connection close.
    if (!isSameUser(descriptor)) {
        qCWarning(lcControl) << "Dropped a control connection from another user";
        ::close(descriptor);
        return;
    }
    // Below the cap the full-warning episode ends; at the cap makeRoom() decides whether the new
    // connection is kept.
    if (m_connections.size() < maximumConnections) {
        m_warnedFull = false;
    } else if (!makeRoom()) {
        ::close(descriptor);
        return;
    }
    auto *socket = new QLocalSocket(this);
    // On failure the socket never owned the descriptor, so both are released here.
    if (!socket->setSocketDescriptor(qintptr(descriptor), QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    Connection connection;
    // m_activity only grows, giving an order of events; a connection stamped 3 is idler than one
    // stamped 7.
    connection.lastActive = ++m_activity;
    m_connections.insert(socket, connection);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    // A peer that hangs up loses its record and pending requests.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        m_connections.remove(socket);
        socket->deleteLater();
    });
}

bool HostControlServer::makeRoom()
{
    warnOnce(m_warnedFull, "Too many control connections at once: closing the longest idle ones to make room");
    QLocalSocket *idlest = nullptr;
    quint64 idlestActive = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        // Busy connections await an answer and are never chosen; with equal stamps the first one
        // found stays, though stamps never repeat.
        if (!it->busy && (!idlest || it->lastActive < idlestActive)) {
            idlest = it.key();
            idlestActive = it->lastActive;
        }
    }
    // Every connection is busy, so the caller closes the new connection instead.
    if (!idlest) {
        return false;
    }
    drop(idlest);
    return true;
}

void HostControlServer::drop(QLocalSocket *socket)
{
    m_connections.remove(socket);
    // Cutting this server's handlers before abort() keeps a disconnected signal from touching the
    // record removed above.
    socket->disconnect(this);
    // Not a graceful close: that would wait for a peer that may go on sending, or never read.
    socket->abort();
    socket->deleteLater();
}

void HostControlServer::warnOnce(bool &warned, const char *message)
{
    if (!warned) {
        qCWarning(lcControl, "%s", message);
        warned = true;
    }
}

void HostControlServer::read(QLocalSocket *socket)
{
    // The socket may already have been dropped while its readyRead was queued.
    const auto connection = m_connections.find(socket);
    if (connection == m_connections.end()) {
        return;
    }
    connection->lastActive = ++m_activity;
    connection->buffer.append(socket->readAll());
    bool overlong = false;
    qsizetype newline = 0;
    // Splitting stops after the first overlong line: a 70000-byte line against the 65536 limit
    // sets overlong and ends the loop.
    while ((newline = connection->buffer.indexOf('\n')) >= 0 && !overlong) {
        overlong = newline > maximumLineLength;
        connection->pending.append(connection->buffer.left(newline));
        connection->buffer.remove(0, newline + 1);
    }
    // An unterminated remainder over the limit counts too, so a peer cannot grow the buffer by
    // never sending a newline.
    overlong = overlong || connection->buffer.size() > maximumLineLength;
    if (overlong || connection->pending.size() > maximumPendingRequests) {
        qCWarning(lcControl) << "Dropped a control connection that sent more than it may";
        write(socket, HostControlCommands::failure(QStringLiteral("request too long, or too many at once")));
        // write() may already have dropped the socket for unread replies, so it is dropped here
        // only if still present.
        if (m_connections.contains(socket)) {
            socket->flush();
            drop(socket);
        }
        return;
    }
    runPending(socket);
}

// Runs at most one request per connection at a time; busy stays set until the reply callback
// clears it.
void HostControlServer::runPending(QLocalSocket *socket)
{
    while (true) {
        const auto connection = m_connections.find(socket);
        if (connection == m_connections.end() || connection->busy || connection->pending.isEmpty()) {
            return;
        }
        // trimmed() also removes a carriage return, so lines ending in CRLF parse like those
        // ending in LF.
        const QByteArray line = connection->pending.takeFirst().trimmed();
        if (line.isEmpty()) {
            write(socket, HostControlCommands::failure(QStringLiteral("an empty request: send one JSON object")));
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
                               // The guard is null once the socket is deleted; a dropped socket
                               // waiting for deleteLater is caught by the contains check.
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
    // Compact JSON contains no newline, so the appended one ends exactly one reply line.
    socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    // Handed to the system at once: a request that ends the program (Quit clicked) is answered before it ends.
    socket->flush();
    // Data still queued after flush() means the peer is not reading; over 1 MiB the connection is
    // ended.
    if (socket->bytesToWrite() > maximumUnsentReplyBytes) {
        qCWarning(lcControl) << "Dropped a control connection that leaves its answers unread";
        drop(socket);
    }
}

bool HostControlServer::isSameUser(int descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // SO_PEERCRED gives the peer's user; if it cannot be read, the peer is refused.
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

} // namespace PlatformHost
