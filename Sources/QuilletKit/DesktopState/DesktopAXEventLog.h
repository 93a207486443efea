#pragma once

#include "QuilletKit/DesktopState/AppDesktopStateHistoryEntry.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QString>

namespace QuilletKit {

// The hook to which every successful write of the state file hands its change description. It keeps nothing, and
// its file ("<state file>.ax-events.jsonl") is never created, read or written.
class DesktopAXEventLog
{
public:
    explicit DesktopAXEventLog(const QString &stateFilePath)
        : m_filePath(stateFilePath + QStringLiteral(".ax-events.jsonl"))
        , m_boundary(Degradation::boundary(QStringLiteral("DesktopAXEventLog")))
    {}

    const QString &filePath() const { return m_filePath; }

    void record(AppDesktopStateHistoryEntry::Kind kind, const QString &details) const
    {
        Q_UNUSED(kind);
        Q_UNUSED(details);
    }

private:
    QString m_filePath;
    Degradation::Boundary m_boundary;
};

} // namespace QuilletKit
