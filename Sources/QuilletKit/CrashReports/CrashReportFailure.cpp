/*
 * Builds a file-system error from the current errno, named after the operation that failed.
 */
#include "QuilletKit/CrashReports/CrashReportFailure.h"

#include <cerrno>
#include <cstring>

namespace QuilletKit {

CrashReportError CrashReportError::fromErrno(const QString &operation)
{
    return system(operation + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace QuilletKit
