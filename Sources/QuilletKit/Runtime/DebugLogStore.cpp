/*
 * Keeps a capped list of numbered debug lines, oldest first. Each appended line takes the next
 * sequence number, then the oldest lines are dropped to stay within the cap. Clearing empties the
 * list and restarts numbering at 1.
 */
#include "QuilletKit/Runtime/DebugLogStore.h"

#include <algorithm>

namespace QuilletKit {

DebugLogStore::DebugLogStore(qint64 maximumEntryCount, Recording recording, QObject *parent)
    : QObject(parent)
    , m_maximumEntryCount(std::max<qint64>(maximumEntryCount, 0))
    , m_recording(recording)
{
    if (maximumEntryCount < 0) {
        m_boundary.report(QStringLiteral("Negative debug log capacity; recording nothing"));
    }
}

DebugLogStore::~DebugLogStore() = default;

QString DebugLogStore::combinedText() const
{
    return m_entries.join(QLatin1Char('\n'));
}

void DebugLogStore::append(const QString &text)
{
    if (m_recording == Recording::off || m_maximumEntryCount == 0) {
        return;
    }
    m_entries.append(QStringLiteral("#") + QString::number(m_nextSequenceNumber) + QLatin1Char(' ') + text);
    // With a cap of 3 and entries #1 to #3, appending makes 4 entries, so the excess is 1 and #1
    // is erased. Numbering keeps rising, so #4 follows #2 and #3.
    const qsizetype excess = m_entries.size() - m_maximumEntryCount;
    if (excess > 0) {
        m_entries.erase(m_entries.begin(), m_entries.begin() + excess);
    }
    setNextSequenceNumber(m_nextSequenceNumber + 1);
    Q_EMIT entriesChanged();
}

void DebugLogStore::clear()
{
    // Listeners are told even when it was empty already: a cleared view must redraw either way.
    m_entries.clear();
    Q_EMIT entriesChanged();
    // entriesChanged fires before the number resets. nextSequenceNumberChanged fires only if the
    // number was not already 1.
    setNextSequenceNumber(1);
}

void DebugLogStore::setNextSequenceNumber(qint64 number)
{
    if (m_nextSequenceNumber == number) {
        return;
    }
    m_nextSequenceNumber = number;
    Q_EMIT nextSequenceNumberChanged();
}

} // namespace QuilletKit
