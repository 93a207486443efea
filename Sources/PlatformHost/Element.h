#pragma once

#include <QHashFunctions>
#include <QtGlobal>

namespace PlatformHost {

// A handle on one accessibility element of a process: its application element (node 0) or one node of its tree.
// Handles are plain values; two are equal exactly when they name the same element. A node keeps its handle for as
// long as it lives: Mission Control's nodes live while it stays open and are made anew each time it opens.
struct Element
{
    qint32 pid = 0;
    quint64 node = 0;

    bool isApplication() const { return node == 0; }
    friend bool operator==(const Element &, const Element &) = default;
};

inline size_t qHash(const Element &element, size_t seed = 0)
{
    return qHashMulti(seed, element.pid, element.node);
}

} // namespace PlatformHost
