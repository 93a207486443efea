#pragma once

#include "QuilletKit/Permissions/AccessibilityTrustAPI.h"

#include <QList>
#include <QMutex>

namespace QuilletKit {

// Trust answers from a list, in order; the last one repeats for ever, and an empty list answers "not trusted".
// The prompt shows nothing. Thread-safe, so one stub can serve readers on several threads.
class StubbedAccessibilityTrust final : public AccessibilityTrustAPI
{
public:
    explicit StubbedAccessibilityTrust(QList<bool> readings);

    bool isProcessTrusted() override;
    void requestPrompt() override {}

private:
    QMutex m_lock;
    QList<bool> m_readings;
};

} // namespace QuilletKit
