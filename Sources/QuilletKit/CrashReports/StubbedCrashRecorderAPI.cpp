/*
 * A test double for CrashRecorderAPI. makeRecorder records each base path it is asked for, then
 * answers as configured: no recorder, a recorder whose enable returns the stored error text, or
 * one whose enable returns nothing.
 */
#include "QuilletKit/CrashReports/StubbedCrashRecorderAPI.h"

namespace QuilletKit {

namespace {

class StubbedRecorder final : public CrashRecorderAPI::Recorder
{
public:
    explicit StubbedRecorder(std::optional<QString> error)
        : m_error(std::move(error))
    {}

    std::optional<QString> enable() override { return m_error; }

private:
    std::optional<QString> m_error;
};

} // namespace

std::unique_ptr<CrashRecorderAPI::Recorder> StubbedCrashRecorderAPI::makeRecorder(const QString &basePath)
{
    m_basePaths.append(basePath);
    // The path is recorded before the switch, so it is kept even when no recorder is made.
    switch (m_answer) {
    case Answer::notCreated:
        return nullptr;
    case Answer::enablingFails:
        return std::make_unique<StubbedRecorder>(m_enablingError);
    case Answer::enables:
        break;
    }
    return std::make_unique<StubbedRecorder>(std::nullopt);
}

} // namespace QuilletKit
