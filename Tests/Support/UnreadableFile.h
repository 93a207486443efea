#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

// What a file read at start must refuse, put at its path for real.
enum class Unreadable {
    // Opened for reading, it waits for a writer that never comes.
    fifo,
    // A link to /dev/zero: read whole, it never ends.
    endlessDevice,
    // A sparse regular file of the given size: refused by its size, not by reading it.
    huge,
};

inline bool putUnreadable(Unreadable kind, const QString &path, qint64 hugeSize = 0)
{
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Unreadable::fifo:
        return ::mkfifo(native.constData(), 0600) == 0;
    case Unreadable::endlessDevice:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Unreadable::huge: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(hugeSize);
    }
    }
    return false;
}

} // namespace TestSupport
