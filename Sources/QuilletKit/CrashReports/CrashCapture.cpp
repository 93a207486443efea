/*
 * Turns crash capture on once for the running process. It creates a new, private writer folder
 * named after the process inside the capture folder. It then asks the recorder API for a recorder
 * for that folder and enables it, and only after that keeps the recorder and launches the crash
 * reporter. Any failure is reported through the CrashCapture degradation boundary and leaves
 * capture off, so a later start tries again with a fresh folder. createSystem wires in the
 * system's recorder, folder and reporter launcher, while the constructor accepts substitutes.
 */
#include "QuilletKit/CrashReports/CrashCapture.h"

#include "QuilletKit/CrashReports/CrashReporterHelperLauncher.h"
#include "QuilletKit/CrashReports/PrivateFiles.h"
#include "QuilletKit/CrashReports/SystemCrashRecorderAPI.h"
#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <cstring>
#include <optional>

namespace QuilletKit {

namespace {

const Degradation::Boundary &captureBoundary()
{
    // A function-local static, created on first use and shared by every later report.
    static const Degradation::Boundary boundary = Degradation::boundary(QStringLiteral("CrashCapture"));
    return boundary;
}

QString folderFailure(const PrivateFiles::FolderFailure &failure)
{
    // Names which step failed, the folder and the system error text, for example "The folder /x
    // could not be created: Permission denied".
    return (failure.protecting ? QStringLiteral("The folder %1 could not be made private: %2")
                               : QStringLiteral("The folder %1 could not be created: %2"))
        .arg(failure.folder, QString::fromLocal8Bit(std::strerror(failure.error)));
}

// Creates the writer folder, new and private to the user, inside the capture folder, which is created when missing
// and must be a real folder of this user that no one else may write to. Answers the failure's text.
std::optional<QString> createWriterFolder(const QString &captureDirectory, const QString &writerFolder)
{
    // A relative path is refused before anything is created.
    if (!QDir::isAbsolutePath(captureDirectory)) {
        return QStringLiteral("The folder %1 is not an absolute path").arg(captureDirectory);
    }
    if (const auto failure = PrivateFiles::createFolders(captureDirectory)) {
        return folderFailure(*failure);
    }
    // Checked after creation as well, so a folder that already existed but belongs to someone
    // else, or that others may write to, is refused.
    if (PrivateFiles::folderState(captureDirectory) != PrivateFiles::FolderState::isPrivate) {
        return QStringLiteral("The folder %1 is not a private folder of this user").arg(captureDirectory);
    }
    if (const auto failure = PrivateFiles::createFolder(writerFolder)) {
        return folderFailure(*failure);
    }
    return std::nullopt;
}

} // namespace

CrashCapture::CrashCapture(QString captureDirectory, std::shared_ptr<CrashRecorderAPI> recorderAPI,
                           std::function<void()> startCrashReporter)
    : m_captureDirectory(std::move(captureDirectory))
    , m_recorderAPI(std::move(recorderAPI))
    , m_startCrashReporter(std::move(startCrashReporter))
{}

// Uses the default capture folder path, the system recorder and a launcher that starts the crash
// reporter helper for the running program.
std::shared_ptr<CrashCapture> CrashCapture::createSystem()
{
    return std::make_shared<CrashCapture>(ProductIdentity::defaultCrashCaptureDirectoryPath(),
                                          std::make_shared<SystemCrashRecorderAPI>(),
                                          [] { CrashReporterHelperLauncher::forRunningProgram().start(); });
}

QString CrashCapture::writerFolderName(qint64 processIdentifier, const QString &uuid)
{
    // Process 812 with uuid "a1b2" gives "812-A1B2".
    return QString::number(processIdentifier) + QLatin1Char('-') + uuid.toUpper();
}

void CrashCapture::start()
{
    // Once a recorder is kept, further calls do nothing; a failed attempt keeps none, so the next
    // call retries.
    if (m_recorder) {
        return;
    }
    // A fresh uuid for each attempt keeps the folder name new, even when the process id is reused.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_writerFolder = QDir(m_captureDirectory).filePath(writerFolderName(QCoreApplication::applicationPid(), uuid));
    const QString enableFailure = QStringLiteral("Crash capture could not be enabled: ");
    if (const std::optional<QString> error = createWriterFolder(m_captureDirectory, m_writerFolder)) {
        captureBoundary().report(enableFailure + *error);
        return;
    }
    std::unique_ptr<CrashRecorderAPI::Recorder> recorder = m_recorderAPI->makeRecorder(m_writerFolder);
    if (!recorder) {
        captureBoundary().report(QStringLiteral("Crash recorder could not be initialized"));
        return;
    }
    if (const std::optional<QString> error = recorder->enable()) {
        captureBoundary().report(enableFailure + *error);
        return;
    }
    // The recorder is kept before the reporter starts, and the reporter is launched only after
    // enabling has succeeded.
    m_recorder = std::move(recorder);
    m_startCrashReporter();
}

} // namespace QuilletKit
