#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace QuilletKit {

// What the reviewed report keeps of one stored crash report, read in one pass and already redacted: only texts that
// pass the text rule and numbers that pass the number rule. Every list is bounded while it is read, so a hostile
// input cannot make this grow beyond the reviewed report's own limits. Whether the report may be reviewed at all
// (its application, its image indexes) is the projection's to decide.
struct StoredCrashReport
{
    struct Image
    {
        QString uuid;
        quint64 base = 0;
        quint64 size = 0;
        std::optional<QString> name;
        std::optional<QString> arch;
    };

    struct Frame
    {
        std::optional<quint64> imageIndex;
        std::optional<quint64> imageOffset;
        std::optional<QString> symbol;
        std::optional<quint64> symbolLocation;
    };

    struct Register
    {
        std::optional<QString> name;
        std::optional<quint64> value;
    };

    struct Thread
    {
        // Empty when missing or unusable: the report is then refused.
        std::optional<std::vector<Frame>> frames;
        std::optional<bool> triggered;
        // Left out when not a list of objects; a list over its limit or with an unusable value refuses the report.
        std::optional<std::vector<Register>> registers;
        bool registersRefused = false;
    };

    struct BundleInfo
    {
        qsizetype memberCount = 0;
        std::optional<QString> identifier;
        std::optional<QString> shortVersion;
        std::optional<QString> version;
    };

    struct OsVersion
    {
        std::optional<QString> build;
        std::optional<QString> releaseType;
        std::optional<QString> train;
    };

    struct Exception
    {
        std::optional<quint64> address;
        std::optional<QString> code;
        std::optional<QString> signal;
        std::optional<QString> type;
    };

    qsizetype memberCount = 0;
    std::optional<BundleInfo> bundleInfo;
    // Empty when missing or outside the rules: the report is then refused.
    std::optional<std::vector<Thread>> threads;
    std::optional<std::vector<Image>> images;
    std::optional<QString> cpuType;
    std::optional<QString> captureTime;
    std::optional<OsVersion> osVersion;
    std::optional<Exception> exception;
    std::optional<quint64> faultingThread;

    // The report when `data` is exactly one JSON object; nothing when it is not valid JSON or not an object.
    static std::optional<StoredCrashReport> read(QByteArrayView data);
    // The text "bundleID" of a two-part report's header line (or nothing in it); nothing at all when the header is
    // no JSON object.
    static std::optional<std::optional<QString>> readHeaderBundleId(QByteArrayView header);
};

} // namespace QuilletKit
