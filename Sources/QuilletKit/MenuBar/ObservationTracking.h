#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace QuilletKit {

// What one computation read of observable objects: each read names the object and the signal that announces a
// change of the value. `notifyOnce` then calls its handler once, at the first change of any of them, and forgets the
// rest, so that a reader redraws once per change and only when something it used changed.
class ObservationTracking
{
public:
    template<typename Object>
    void read(const Object *object, void (Object::*changed)())
    {
        m_connectors.append([object, changed](QObject *context, const std::function<void()> &handler) {
            return QObject::connect(object, changed, context, handler);
        });
    }

    // The handler runs on `context`'s thread; nothing is called once `context` is gone or the returned armed
    // observation is dropped.
    class Armed
    {
    public:
        Armed() = default;
        ~Armed() { disarm(); }
        Armed(Armed &&other) noexcept = default;
        Armed &operator=(Armed &&other) noexcept
        {
            disarm();
            m_connections = std::move(other.m_connections);
            return *this;
        }

        void disarm()
        {
            if (!m_connections) {
                return;
            }
            for (const QMetaObject::Connection &connection : std::as_const(*m_connections)) {
                QObject::disconnect(connection);
            }
            m_connections->clear();
        }

    private:
        friend class ObservationTracking;
        std::shared_ptr<QList<QMetaObject::Connection>> m_connections;
    };

    Armed notifyOnce(QObject *context, std::function<void()> handler) const
    {
        Armed armed;
        armed.m_connections = std::make_shared<QList<QMetaObject::Connection>>();
        const std::weak_ptr<QList<QMetaObject::Connection>> connections = armed.m_connections;
        const auto once = [connections, handler = std::move(handler)] {
            const std::shared_ptr<QList<QMetaObject::Connection>> live = connections.lock();
            if (!live || live->isEmpty()) {
                return;
            }
            // A copy: disconnecting may release the slot that holds this one.
            const std::function<void()> call = handler;
            for (const QMetaObject::Connection &connection : std::as_const(*live)) {
                QObject::disconnect(connection);
            }
            live->clear();
            call();
        };
        for (const auto &connect : m_connectors) {
            armed.m_connections->append(connect(context, once));
        }
        return armed;
    }

    bool isEmpty() const { return m_connectors.isEmpty(); }

private:
    QList<std::function<QMetaObject::Connection(QObject *, const std::function<void()> &)>> m_connectors;
};

} // namespace QuilletKit
