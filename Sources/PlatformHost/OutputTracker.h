#pragma once

#include <QList>
#include <QMutex>

#include <memory>

namespace PlatformHost {

// What the host did on a caller's behalf (events posted, pointer warps, Dock items pressed), kept for whoever asked
// to watch. Nothing is kept until a tracker is asked for, so a long-running host does not grow. Safe from any
// thread.
template<typename T>
class OutputTracker
{
public:
    QList<T> items() const
    {
        QMutexLocker locker(&m_mutex);
        return m_items;
    }

    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_items.clear();
    }

    void record(const T &item)
    {
        QMutexLocker locker(&m_mutex);
        m_items.append(item);
    }

private:
    mutable QMutex m_mutex;
    QList<T> m_items;
};

// The trackers handed out for one kind of output; each records from the moment it was handed out.
template<typename T>
class OutputTrackers
{
public:
    std::shared_ptr<OutputTracker<T>> track()
    {
        auto tracker = std::make_shared<OutputTracker<T>>();
        QMutexLocker locker(&m_mutex);
        m_trackers.append(tracker);
        return tracker;
    }

    void record(const T &item)
    {
        QMutexLocker locker(&m_mutex);
        m_trackers.removeIf([](const std::weak_ptr<OutputTracker<T>> &tracker) { return tracker.expired(); });
        for (const std::weak_ptr<OutputTracker<T>> &weak : std::as_const(m_trackers)) {
            if (const auto tracker = weak.lock()) {
                tracker->record(item);
            }
        }
    }

private:
    QMutex m_mutex;
    QList<std::weak_ptr<OutputTracker<T>>> m_trackers;
};

} // namespace PlatformHost
