/*
 * Checks a configuration before any Reporter exists and installs the crash handler for a Reporter
 * at most once. create rejects a base path that is relative or too long, and texts that are
 * missing or too long. enable passes the stored configuration to CrashHandler::install, and sets
 * the flag only when install reports no failure, so a later call can try again.
 */
#include "CrashCapture/Reporter.h"

#include "CrashCapture/CrashHandler.h"
#include "CrashCapture/ReportLimits.h"

#include <limits.h>

namespace CrashCapture {

namespace {

bool fitsReport(const std::string &text)
{
    return text.size() <= ReportLimits::maximumTextLength;
}

} // namespace

Reporter::Reporter(Configuration configuration)
    : m_configuration(std::move(configuration))
{}

std::unique_ptr<Reporter> Reporter::create(const Configuration &configuration)
{
    // Room is left for the report's own file name below the base path.
    const bool usablePath = !configuration.basePath.empty() && configuration.basePath.front() == '/' &&
                            configuration.basePath.size() < PATH_MAX - 64;
    // An absent marketing version is checked as an empty text, so it always passes. The identifier
    // must not be empty, but the version may be.
    const bool usableTexts = !configuration.applicationIdentifier.empty() &&
                             fitsReport(configuration.applicationIdentifier) &&
                             fitsReport(configuration.applicationVersion) &&
                             fitsReport(configuration.applicationMarketingVersion.value_or(std::string()));
    if (!usablePath || !usableTexts) {
        return nullptr;
    }
    return std::unique_ptr<Reporter>(new Reporter(configuration));
}

std::optional<EnableError> Reporter::enable()
{
    // Once a call has succeeded, later calls install nothing and report no error.
    if (m_enabled) {
        return std::nullopt;
    }
    if (std::optional<std::string> failure = CrashHandler::install(m_configuration)) {
        return EnableError{std::move(*failure)};
    }
    m_enabled = true;
    return std::nullopt;
}

} // namespace CrashCapture
