/*
 * Builds a crash-capture reporter from a configuration that carries the base path, the product's
 * identifier and its version, and wraps it in a Recorder. makeRecorder() returns null when the
 * library cannot create a reporter. The recorder's enable() turns the library's error into text.
 */
#include "QuilletKit/CrashReports/SystemCrashRecorderAPI.h"

#include "QuilletKit/Platform/ProductIdentity.h"

#include "CrashCapture/Reporter.h"

#include <QFile>

namespace QuilletKit {

namespace {

class LibraryRecorder final : public CrashRecorderAPI::Recorder
{
public:
    explicit LibraryRecorder(std::unique_ptr<::CrashCapture::Reporter> reporter)
        : m_reporter(std::move(reporter))
    {}

    std::optional<QString> enable() override
    {
        // The library answers an error only when enabling fails. Its description becomes the
        // message, and nullopt means capture is on.
        if (std::optional<::CrashCapture::EnableError> error = m_reporter->enable()) {
            return QString::fromStdString(error->description);
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<::CrashCapture::Reporter> m_reporter;
};

} // namespace

std::unique_ptr<CrashRecorderAPI::Recorder> SystemCrashRecorderAPI::makeRecorder(const QString &basePath)
{
    ::CrashCapture::Configuration configuration;
    configuration.signalHandlerType = ::CrashCapture::SignalHandlerType::bsd;
    configuration.symbolicationStrategy = ::CrashCapture::SymbolicationStrategy::symbolTable;
    // encodeName gives the path in the file system's encoding rather than as Unicode text.
    configuration.basePath = QFile::encodeName(basePath).toStdString();
    configuration.applicationIdentifier = ProductIdentity::bundleIdentifier.toStdString();
    configuration.applicationVersion = ProductIdentity::releaseVersion.toStdString();
    configuration.applicationMarketingVersion = ProductIdentity::releaseVersion.toStdString();
    std::unique_ptr<::CrashCapture::Reporter> reporter = ::CrashCapture::Reporter::create(configuration);
    // A reporter the library could not create leaves no recorder at all, so the caller gets null
    // instead of an object that fails later.
    if (!reporter) {
        return nullptr;
    }
    return std::make_unique<LibraryRecorder>(std::move(reporter));
}

} // namespace QuilletKit
