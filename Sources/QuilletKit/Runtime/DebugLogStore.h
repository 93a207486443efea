#pragma once

#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Runtime/DebugFeatures.h"

#include <QObject>
#include <QStringList>

namespace QuilletKit {

// The runtime's observable store of debug text, holding at most `maximumEntryCount` lines, oldest first.
// It records only when built with recording on, which the shipped product never asks for: there it stays
// empty for the life of the process. It writes no trace file.
class DebugLogStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QString combinedText READ combinedText NOTIFY entriesChanged)
    Q_PROPERTY(qint64 maximumEntryCount READ maximumEntryCount CONSTANT)
    Q_PROPERTY(bool capturesMissionControlDrags READ capturesMissionControlDrags CONSTANT)

public:
    enum class Recording { off, on };

    // Recording follows DebugFeatures unless a caller asks otherwise.
    explicit DebugLogStore(qint64 maximumEntryCount, Recording recording = defaultRecording(),
                           QObject *parent = nullptr);
    ~DebugLogStore() override;

    const QStringList &entries() const { return m_entries; }
    QString combinedText() const;
    qint64 maximumEntryCount() const { return m_maximumEntryCount; }
    bool capturesMissionControlDrags() const { return false; }
    bool isRecording() const { return m_recording == Recording::on; }
    qint64 nextSequenceNumber() const { return m_nextSequenceNumber; }

    void append(const QString &text);
    void clear();

Q_SIGNALS:
    void entriesChanged();
    void nextSequenceNumberChanged();

private:
    static constexpr Recording defaultRecording()
    {
        return DebugFeatures::isAvailable() ? Recording::on : Recording::off;
    }
    void setNextSequenceNumber(qint64 number);

    Degradation::Boundary m_boundary = Degradation::boundary(QStringLiteral("MissionControlDragTrace"));
    QStringList m_entries;
    qint64 m_maximumEntryCount = 0;
    qint64 m_nextSequenceNumber = 1;
    Recording m_recording = Recording::off;
};

} // namespace QuilletKit
