/*
 * Matches the current strip's buttons to the previous recording by element identity and derives
 * every result from that single matching, all under one mutex. Each current element is paired with
 * the earliest previous slot that holds the same element. The unmatched lists on both sides decide
 * an insertion or removal hint, and a full match with equal counts yields the index map. Each
 * non-null current slot gets a token, inherited when matched and newly numbered otherwise. The
 * recording then replaces the remembered slots and the latest lines, which reset and latest also
 * reach only under the lock.
 */
#include "QuilletKit/MissionControl/MissionControlStripIdentityDiagnosticsTracker.h"

#include "QuilletKit/MissionControl/MissionControlDiagnosticText.h"

#include <QHash>

namespace QuilletKit {

namespace Text = MissionControlDiagnosticText;

MissionControlStripIdentityTrackingResult
MissionControlStripIdentityDiagnosticsTracker::record(const QList<MissionControlStripIdentityCandidate> &currentSlots,
                                                      const QStringList &readDiagnostics)
{
    // The lock is held for the whole recording, so the read of the previous slots and their
    // replacement at the end cannot interleave with another call.
    QMutexLocker locker(&m_mutex);

    const int currentCount = int(currentSlots.size());
    const int previousCount = int(m_previousSlots.size());

    // A current element matches the earliest previous slot it equals, as a scan from position 0 would find it; the
    // map finds that slot without scanning the previous reading for every current button.
    QHash<AccessibilityElementHandle, int> firstPreviousIndex;
    firstPreviousIndex.reserve(previousCount);
    // Only the first occurrence of an element is inserted, so a later duplicate in the previous
    // reading is never matched and ends up in previousUnmatched.
    for (int j = 0; j < previousCount; ++j) {
        const AccessibilityElementHandle &element = m_previousSlots.at(j).element;
        if (!firstPreviousIndex.contains(element)) {
            firstPreviousIndex.insert(element, j);
        }
    }

    QList<std::optional<int>> matchOf(currentCount);
    QList<bool> previousUsed(previousCount, false);
    int matchCount = 0;
    for (int i = 0; i < currentCount; ++i) {
        const AccessibilityElementHandle &element = currentSlots.at(i).element;
        // A null current handle stays without a match: it lands in currentUnmatched, but it gets
        // no token and no line below.
        if (element.isNull()) {
            continue;
        }
        const auto found = firstPreviousIndex.constFind(element);
        if (found != firstPreviousIndex.cend()) {
            matchOf[i] = found.value();
            previousUsed[found.value()] = true;
            ++matchCount;
        }
    }

    // Both unmatched lists come out in ascending index order.
    QList<int> currentUnmatched;
    for (int i = 0; i < currentCount; ++i) {
        if (!matchOf.at(i)) {
            currentUnmatched.append(i);
        }
    }
    QList<int> previousUnmatched;
    for (int j = 0; j < previousCount; ++j) {
        if (!previousUsed.at(j)) {
            previousUnmatched.append(j);
        }
    }

    std::optional<int> insertionIndex;
    // Example: previous [A, B] and current [A, X, B] give currentCount 3 = 2 + 1, currentUnmatched
    // [1] and no previous unmatched, so the hint is insertion(1).
    if (currentCount == previousCount + 1 && currentUnmatched.size() == 1 && previousUnmatched.isEmpty()) {
        insertionIndex = currentUnmatched.first();
    }
    std::optional<int> removalIndex;
    // Example: previous [A, B, C] and current [A, C] leave previousUnmatched [1] and nothing
    // unmatched in the current reading, so the hint is removal(1).
    if (previousCount == currentCount + 1 && previousUnmatched.size() == 1 && currentUnmatched.isEmpty()) {
        removalIndex = previousUnmatched.first();
    }

    MissionControlStripIdentityTrackingResult result;
    if (insertionIndex) {
        result.topologyMutationHint = MissionControlStripTopologyMutationHint::insertion(*insertionIndex);
    } else if (removalIndex) {
        result.topologyMutationHint = MissionControlStripTopologyMutationHint::removal(*removalIndex);
    }
    // A single null slot is enough to leave the map absent, because null slots never raise
    // matchCount. Example: previous [A, B] and current [B, A] give the map [1, 0].
    if (matchCount == currentCount && previousCount == currentCount) {
        QList<int> map;
        map.reserve(currentCount);
        // Dereferencing is valid because matchCount equal to currentCount means every entry of
        // matchOf was set.
        for (const std::optional<int> &match : std::as_const(matchOf)) {
            map.append(*match);
        }
        result.currentToPreviousIndexMap = std::move(map);
    }

    const auto optionalIndexText = [](std::optional<int> index) {
        return index ? QString::number(*index) : QStringLiteral("nil");
    };
    // Reserves room for one summary line, at most one line per current slot and one per missing
    // previous slot.
    result.lines.reserve(1 + currentCount + previousUnmatched.size());
    result.lines.append(QStringLiteral("summary previousCount=%1 currentCount=%2 matched=%3")
                            .arg(previousCount)
                            .arg(currentCount)
                            .arg(matchCount) +
                        QStringLiteral(" insertionIndex=") + optionalIndexText(insertionIndex) +
                        QStringLiteral(" removalIndex=") + optionalIndexText(removalIndex) +
                        QStringLiteral(" previousUnmatched=") + Text::integerList(previousUnmatched) +
                        QStringLiteral(" currentUnmatched=") + Text::integerList(currentUnmatched));

    QList<TrackedSlot> tracked;
    tracked.reserve(currentCount);
    for (int i = 0; i < currentCount; ++i) {
        const MissionControlStripIdentityCandidate &slot = currentSlots.at(i);
        if (slot.element.isNull()) {
            continue;
        }
        qint64 token = 0;
        QString action;
        QString previousIndexText;
        // A matched button inherits the previous token, so the same desktop keeps one number
        // across readings; an unmatched one takes the next counter value, starting from 1.
        if (const std::optional<int> match = matchOf.at(i)) {
            token = m_previousSlots.at(*match).token;
            action = QStringLiteral("matched");
            previousIndexText = QString::number(*match);
        } else {
            token = m_nextToken++;
            action = QStringLiteral("new");
            previousIndexText = QStringLiteral("nil");
        }
        // The remembered slot keeps no hash text; previous lines therefore print none.
        tracked.append({token, slot.element, slot.title, slot.axIdentifier, slot.frame});
        result.lines.append(QStringLiteral("current index=") + QString::number(i) + QStringLiteral(" token=") +
                            QString::number(token) + QStringLiteral(" action=") + action +
                            QStringLiteral(" previousIndex=") + previousIndexText + QStringLiteral(" axIdentifier=") +
                            Text::quoted(slot.axIdentifier) + QStringLiteral(" hash=") +
                            Text::orNil(slot.elementHashText) + QStringLiteral(" title=") + Text::quoted(slot.title) +
                            QStringLiteral(" frame=") + Text::standardizedFrameText(slot.frame));
    }
    // Each previous slot that no current element claimed is listed as missing with its old token.
    for (const int j : std::as_const(previousUnmatched)) {
        const TrackedSlot &slot = m_previousSlots.at(j);
        result.lines.append(QStringLiteral("previous index=") + QString::number(j) + QStringLiteral(" token=") +
                            QString::number(slot.token) + QStringLiteral(" action=missing axIdentifier=") +
                            Text::quoted(slot.axIdentifier) + QStringLiteral(" title=") + Text::quoted(slot.title) +
                            QStringLiteral(" frame=") + Text::standardizedFrameText(slot.frame));
    }

    // Only non-null slots are remembered, so the next recording's previous indices count those
    // slots rather than the positions of this call's input.
    m_previousSlots = std::move(tracked);
    // The read diagnostics come first, so the summary line follows them.
    m_latest = readDiagnostics + result.lines;
    return result;
}

// m_nextToken is left alone, so tokens handed out after a reset never repeat earlier ones.
void MissionControlStripIdentityDiagnosticsTracker::reset(const QStringList &latest)
{
    QMutexLocker locker(&m_mutex);
    m_previousSlots.clear();
    m_latest = latest;
}

QStringList MissionControlStripIdentityDiagnosticsTracker::latest() const
{
    // Returns a copy taken under the lock, so a concurrent recording cannot be seen halfway.
    QMutexLocker locker(&m_mutex);
    return m_latest;
}

} // namespace QuilletKit
