#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace QuilletKit {

// Why crash-report sharing refused a report, its files or its history.
enum class CrashReportFailure {
    unsafeFile,
    oversized,
    malformed,
    wrongApp,
    unsupported,
    scanLimit,
    history,
};

// A failed crash-report operation: one of the refusals above, or an error of the file system passed on as it came
// (its description only; nobody acts on its kind).
struct CrashReportError
{
    std::optional<CrashReportFailure> failure;
    QString systemError;

    static CrashReportError of(CrashReportFailure failure) { return {failure, {}}; }
    static CrashReportError system(QString description) { return {std::nullopt, std::move(description)}; }
    // The description of `errno`, prefixed with what was being done.
    static CrashReportError fromErrno(const QString &operation);

    bool operator==(const CrashReportError &) const = default;
};

// The value of an operation, or why it failed.
template<typename T>
class CrashReportResult
{
public:
    CrashReportResult(T value)
        : m_outcome(std::move(value))
    {}
    CrashReportResult(CrashReportError error)
        : m_outcome(std::move(error))
    {}
    CrashReportResult(CrashReportFailure failure)
        : m_outcome(CrashReportError::of(failure))
    {}

    bool isOk() const { return m_outcome.index() == 0; }
    const T &value() const { return std::get<0>(m_outcome); }
    T &value() { return std::get<0>(m_outcome); }
    const CrashReportError &error() const { return std::get<1>(m_outcome); }

private:
    std::variant<T, CrashReportError> m_outcome;
};

// Success, or why an operation without a value failed.
using CrashReportStatus = std::optional<CrashReportError>;

} // namespace QuilletKit
