#pragma once

#include "CrashCapture/Configuration.h"

#include <optional>
#include <string>

namespace CrashCapture::CrashHandler {

// Prepares every buffer the handler writes into, installs the alternate signal stack for the calling thread and the
// handlers for the fatal signals. Answers why it could not, or nothing on success. Once installed, the handler stays
// for the rest of the process.
std::optional<std::string> install(const Configuration &configuration);

} // namespace CrashCapture::CrashHandler
