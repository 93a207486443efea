/*
 * Installs handlers for SIGINT, SIGTERM and SIGHUP that each write one byte into a socket pair. A
 * notifier on the other end wakes the event loop, which empties the socket and quits. The handler
 * and the main thread share only the file-scope descriptor pair, so the constructor creates it
 * before installing any handler. The destructor restores the default handlers before closing the
 * pair.
 */
#include "App/TerminationSignals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcVerrow, "Verrow", QtWarningMsg)

// Written by the signal handler, read on the main thread: the only async-signal-safe way to reach the event loop.
std::array<int, 2> signalSockets = {-1, -1};

constexpr std::array<int, 3> handledSignals = {SIGINT, SIGTERM, SIGHUP};

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // Non-blocking, so the handler's write never stalls and drain's read loop stops once the
    // socket is empty. If the pair cannot be made, no handler is installed and the signals keep
    // their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets.data()) != 0) {
        qCWarning(lcVerrow) << "Termination signals end the program without an orderly shutdown";
        return;
    }
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupts instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    for (const int signalNumber : handledSignals) {
        ::signal(signalNumber, SIG_DFL);
    }
    if (signalSockets[0] >= 0) {
        ::close(signalSockets[0]);
        ::close(signalSockets[1]);
        signalSockets = {-1, -1};
    }
}

void TerminationSignals::handle(int signalNumber)
{
    const char byte = static_cast<char>(signalNumber);
    // Nothing to do when the pipe is full: a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

void TerminationSignals::drain()
{
    char bytes[16];
    // Several signals that arrive before the notifier fires leave several bytes. Reading until the
    // read fails empties them all, so one quit answers them all. The signal number in each byte is
    // discarded.
    while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
}
