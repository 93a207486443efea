#pragma once

#include <QString>

namespace QuilletKit {

// Where every trace line of the shipped program goes: nowhere. Debug features do not exist in this build, so the
// composition root and the session hand this to each service that takes a logger.
inline void discardTraceLine(const QString &) {}

} // namespace QuilletKit
