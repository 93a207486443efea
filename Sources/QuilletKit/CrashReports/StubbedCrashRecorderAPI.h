#pragma once

#include "QuilletKit/CrashReports/CrashRecorderAPI.h"

#include <QStringList>

namespace QuilletKit {

// Answers as configured and arms nothing: no recorder at all, a recorder whose enabling fails with a given text,
// or one that enables.
class StubbedCrashRecorderAPI final : public CrashRecorderAPI
{
public:
    enum class Answer { enables, notCreated, enablingFails };

    explicit StubbedCrashRecorderAPI(Answer answer, QString enablingError = QString())
        : m_answer(answer)
        , m_enablingError(std::move(enablingError))
    {}

    std::unique_ptr<Recorder> makeRecorder(const QString &basePath) override;

    // The base paths recorders were asked for, in order.
    const QStringList &track_basePaths() const { return m_basePaths; }

private:
    Answer m_answer;
    QString m_enablingError;
    QStringList m_basePaths;
};

} // namespace QuilletKit
