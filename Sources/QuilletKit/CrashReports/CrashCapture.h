#pragma once

#include "QuilletKit/CrashReports/CrashCapturing.h"
#include "QuilletKit/CrashReports/CrashRecorderAPI.h"

#include <QString>

#include <functional>
#include <memory>

namespace QuilletKit {

// Crash capture at launch: makes this process's writer folder "<pid>-<UUID>" in the capture directory (every folder
// it creates 0700), arms the crash-capture library into it and, once capture is on, starts the crash reporter.
// Failures go to the "CrashCapture" boundary and start-up carries on. Never reads, lists or removes crash files.
class CrashCapture final : public CrashCapturing
{
public:
    CrashCapture(QString captureDirectory, std::shared_ptr<CrashRecorderAPI> recorderAPI,
                 std::function<void()> startCrashReporter);

    // The standard capture directory, our crash-capture library and the crash reporter beside the running program.
    static std::shared_ptr<CrashCapture> createSystem();

    void start() override;

    bool isOn() const { return m_recorder != nullptr; }
    // The folder the last attempt made; empty before any.
    const QString &writerFolder() const { return m_writerFolder; }

    static QString writerFolderName(qint64 processIdentifier, const QString &uuid);

private:
    QString m_captureDirectory;
    std::shared_ptr<CrashRecorderAPI> m_recorderAPI;
    std::function<void()> m_startCrashReporter;
    // Held for the life of the process once enabled: capture stays armed while it exists.
    std::unique_ptr<CrashRecorderAPI::Recorder> m_recorder;
    QString m_writerFolder;
};

} // namespace QuilletKit
