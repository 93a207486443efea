#pragma once

#include "QuilletKit/CrashReports/CrashRecorderAPI.h"

namespace QuilletKit {

// Our crash-capture library, configured with its signal handlers and symbol-table symbolication, writing captures
// that name verrow and its version.
class SystemCrashRecorderAPI final : public CrashRecorderAPI
{
public:
    std::unique_ptr<Recorder> makeRecorder(const QString &basePath) override;
};

} // namespace QuilletKit
