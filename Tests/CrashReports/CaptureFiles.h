#pragma once

#include "QuilletKit/CrashReports/CrashCaptureProjection.h"

#include <QDir>
#include <QFile>
#include <QFileInfoList>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

#include <sys/stat.h>

// What the crash tests look at in the folders a crash leaves behind.
namespace CaptureFiles {

// Whether the process has a handler of its own for the signal, as the kernel reports it.
inline bool catchesSignal(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            const quint64 mask = line.mid(7).trimmed().toULongLong(nullptr, 16);
            return (mask >> (signalNumber - 1)) & 1;
        }
    }
    return false;
}

inline mode_t permissionsOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Everything in the folder, hidden entries (a half-written capture) included.
inline QFileInfoList entriesOf(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The capture JSON of the capture file, as the crash reporter makes it; nothing when it is refused or not JSON.
inline std::optional<QJsonObject> projected(const QString &capturePath, QByteArray *json = nullptr)
{
    QFile file(capturePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const auto result = QuilletKit::CrashCaptureProjection::project(file.readAll());
    const QByteArray *bytes = std::get_if<QByteArray>(&result);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    if (json != nullptr) {
        *json = *bytes;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

} // namespace CaptureFiles
