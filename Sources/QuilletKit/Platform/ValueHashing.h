#pragma once

#include <QHash>
#include <QList>
#include <QRectF>

#include <algorithm>
#include <optional>

namespace QuilletKit {

// Hash helpers for the pieces Qt has no qHash for, so that value types can hash every field they compare.

template<typename T>
size_t qHashOptional(const std::optional<T> &value, size_t seed = 0)
{
    if (!value) {
        return ::qHash(false, seed);
    }
    return qHashMulti(seed, true, *value);
}

// Exact, like the equality the value types use for frames (QRectF's own operator== is fuzzy).
inline size_t qHashRect(const QRectF &rect, size_t seed = 0)
{
    return qHashMulti(seed, rect.x(), rect.y(), rect.width(), rect.height());
}

inline bool exactlyEqual(const QRectF &a, const QRectF &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

inline bool exactlyEqual(const std::optional<QRectF> &a, const std::optional<QRectF> &b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a || exactlyEqual(*a, *b);
}

inline bool exactlyEqual(const QList<QRectF> &a, const QList<QRectF> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const QRectF &x, const QRectF &y) { return exactlyEqual(x, y); });
}

// Order-independent, as QHash iterates in no fixed order.
template<typename Key, typename Value>
size_t qHashMap(const QHash<Key, Value> &map, size_t seed = 0)
{
    size_t sum = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        sum += qHashMulti(0, it.key(), it.value());
    }
    return qHashMulti(seed, sum, map.size());
}

} // namespace QuilletKit
