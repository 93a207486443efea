#pragma once

#include <QObject>
#include <QPointer>

#include <type_traits>

namespace QuilletKit {

// A weak reference to an object through one of its interfaces, for delegates and handlers that the holder must not
// keep alive. The object must be a QObject; once it is destroyed, `get()` answers null.
template<typename Interface>
class WeakInterface
{
public:
    WeakInterface() = default;

    template<typename Object>
    WeakInterface(Object *object)
        : m_lifetime(object)
        , m_interface(object)
    {
        static_assert(std::is_base_of_v<QObject, Object> && std::is_base_of_v<Interface, Object>);
    }

    Interface *get() const { return m_lifetime ? m_interface : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<QObject> m_lifetime;
    Interface *m_interface = nullptr;
};

} // namespace QuilletKit
