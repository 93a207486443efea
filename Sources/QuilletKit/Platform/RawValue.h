#pragma once

#include <QString>

#include <optional>

namespace QuilletKit {

// Raw-value enumerations provide `QString toRaw(Enum)` and a specialisation of this template, which matches
// the text exactly (case-sensitive) and yields nothing for any other text.
template<typename Enum>
std::optional<Enum> fromRaw(const QString &raw);

} // namespace QuilletKit
