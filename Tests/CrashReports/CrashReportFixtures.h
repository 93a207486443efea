/*
 * Builds capture JSON for crash-report tests, starting from one valid report and applying edits by
 * slash-separated path. Each edit through withValue copies each level down the path and writes the
 * changed copy back up, because QJsonObject and QJsonArray hold values, not references into their
 * parent. reportWithFrames and taggedReport are built from those edits, and bytes gives the
 * compact form that tests write to disk. digest, writeReportFile and failureName help tests
 * compare file contents, date files, and name the failure a reader reports.
 */
#pragma once

#include "QuilletKit/CrashReports/CrashReportFailure.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// Crafted capture JSON for the crash-report tests: one small valid report of the main application, and edits of
// it by path ("threads/0/frames/0/symbol").
namespace CrashReportFixtures {

// One thread, one frame, one register and one image; faultingThread and the frame's imageIndex
// both point at index 0, the only entry.
inline QJsonObject validReport()
{
    return QJsonObject{
        {QStringLiteral("bundleInfo"),
         QJsonObject{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.harbrook.verrow")},
                     {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.2.4")},
                     {QStringLiteral("CFBundleVersion"), QStringLiteral("124")}}},
        {QStringLiteral("captureTime"), QStringLiteral("2026-12-12 17:00:00 +0000")},
        {QStringLiteral("cpuType"), QStringLiteral("X86-64")},
        {QStringLiteral("exception"), QJsonObject{{QStringLiteral("address"), 16},
                                                  {QStringLiteral("code"), QStringLiteral("SEGV_MAPERR")},
                                                  {QStringLiteral("signal"), QStringLiteral("SIGSEGV")}}},
        {QStringLiteral("faultingThread"), 0},
        {QStringLiteral("osVersion"), QJsonObject{{QStringLiteral("train"), QStringLiteral("Debian 12")}}},
        {QStringLiteral("threads"),
         QJsonArray{QJsonObject{
             {QStringLiteral("frames"), QJsonArray{QJsonObject{{QStringLiteral("imageIndex"), 0},
                                                               {QStringLiteral("imageOffset"), 4096},
                                                               {QStringLiteral("symbol"), QStringLiteral("main")},
                                                               {QStringLiteral("symbolLocation"), 12}}}},
             {QStringLiteral("registers"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("rip")},
                                                                  {QStringLiteral("value"), 4096}}}},
             {QStringLiteral("triggered"), true}}}},
        {QStringLiteral("usedImages"),
         QJsonArray{QJsonObject{{QStringLiteral("base"), 4194304},
                                {QStringLiteral("name"), QStringLiteral("verrow")},
                                {QStringLiteral("size"), 65536},
                                {QStringLiteral("uuid"), QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")}}}},
    };
}

// `value` at `path` inside `root`; an undefined value removes the key.
inline QJsonValue withValue(const QJsonValue &root, QStringList path, const QJsonValue &value)
{
    // An empty path replaces the whole subtree with value; removal is handled one level up, where
    // the key can be dropped.
    if (path.isEmpty()) {
        return value;
    }
    // path is a by-value copy, so taking its head leaves the rest for the recursive call without
    // touching the caller's list.
    const QString head = path.takeFirst();
    // An array segment is read as an integer index and only replaces an existing element.
    if (root.isArray()) {
        QJsonArray array = root.toArray();
        const int index = head.toInt();
        array[index] = withValue(array.at(index), path, value);
        return array;
    }
    // A missing key yields an undefined value whose toObject is empty, so a path through absent
    // keys creates nested objects, for example "a/b" gives {"a":{"b":value}}.
    QJsonObject object = root.toObject();
    // Only the last segment can remove a key; an undefined value deeper down is stored into a
    // newly built parent instead.
    if (path.isEmpty() && value.isUndefined()) {
        object.remove(head);
    } else {
        object[head] = withValue(object.value(head), path, value);
    }
    return object;
}

// "threads/0/frames/0/symbol" splits into five segments, and the array levels read "0" as an
// index.
inline QJsonObject withValue(const QJsonObject &report, const QString &path, const QJsonValue &value)
{
    return withValue(QJsonValue(report), path.split(QLatin1Char('/')), value).toObject();
}

inline QByteArray bytes(const QJsonObject &report)
{
    // Compact output, so the byte counts that taggedReport measures are those of the bytes tests
    // write.
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

// A valid report whose one thread has `count` frames.
inline QByteArray reportWithFrames(qsizetype count, const QString &symbol = QStringLiteral("f"))
{
    // Frames carry no symbolLocation, unlike validReport's frame, and their offsets run 0 to count
    // minus 1.
    QJsonArray frames;
    for (qsizetype i = 0; i < count; ++i) {
        frames.append(QJsonObject{{QStringLiteral("imageIndex"), 0},
                                  {QStringLiteral("imageOffset"), qint64(i)},
                                  {QStringLiteral("symbol"), symbol}});
    }
    // Replaces the whole frames array of the first thread, including its one original frame.
    return bytes(withValue(validReport(), QStringLiteral("threads/0/frames"), frames));
}

// A valid report that tells itself apart by its capture time, padded with an unknown field to `size` bytes when
// given.
inline QByteArray taggedReport(const QString &tag, qsizetype size = 0)
{
    // captureTime carries the tag, so each report can be told apart from the others.
    const QJsonObject report = withValue(validReport(), QStringLiteral("captureTime"), tag);
    if (size == 0) {
        return bytes(report);
    }
    // Measures the report with an empty padding field, then fills that field with one 'p' per
    // missing byte. For size 1000 and an unpadded length of 900, that adds 100 p's for exactly
    // 1000 bytes.
    const qsizetype unpadded = bytes(withValue(report, QStringLiteral("padding"), QString())).size();
    return bytes(withValue(report, QStringLiteral("padding"), QString(size - unpadded, u'p')));
}

inline QString digest(const QByteArray &bytes)
{
    // QByteArray::toHex yields lowercase hex, 64 characters for SHA-256.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Writes a report file as the capture files would, stamped with `modified`.
inline bool writeReportFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    // WriteOnly truncates any existing file at path, so a rewrite never leaves old bytes behind.
    QFile file(path);
    // Flushed before the time is set, or closing would stamp it anew.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           file.setFileTime(modified, QFileDevice::FileModificationTime);
}

inline QString failureName(const QuilletKit::CrashReportError &error)
{
    using QuilletKit::CrashReportFailure;
    // An error with no failure kind counts as a system error.
    if (!error.failure) {
        return QStringLiteral("system");
    }
    switch (*error.failure) {
    case CrashReportFailure::unsafeFile:
        return QStringLiteral("unsafeFile");
    case CrashReportFailure::oversized:
        return QStringLiteral("oversized");
    case CrashReportFailure::malformed:
        return QStringLiteral("malformed");
    case CrashReportFailure::wrongApp:
        return QStringLiteral("wrongApp");
    case CrashReportFailure::unsupported:
        return QStringLiteral("unsupported");
    case CrashReportFailure::scanLimit:
        return QStringLiteral("scanLimit");
    case CrashReportFailure::history:
        return QStringLiteral("history");
    }
    // Reached only for a value outside the listed enumerators, and yields an empty name.
    return {};
}

} // namespace CrashReportFixtures
