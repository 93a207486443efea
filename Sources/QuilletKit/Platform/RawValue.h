#pragma once

#include <QString>

#include <initializer_list>
#include <iterator>
#include <optional>
#include <type_traits>

namespace QuilletKit {

// Raw-value enumerations provide `QString toRaw(Enum)` and a specialisation of this template, which matches
// the text exactly (case-sensitive) and yields nothing for any other text.
template<typename Enum>
std::optional<Enum> fromRaw(const QString &raw);

// The first of `candidates` whose `toRaw()` is exactly the text; what a `fromRaw()` is made of.
template<typename Candidates>
auto candidateWithRaw(const QString &raw, const Candidates &candidates)
    -> std::optional<std::remove_cvref_t<decltype(*std::begin(candidates))>>
{
    for (const auto candidate : candidates) {
        if (toRaw(candidate) == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

template<typename Enum>
std::optional<Enum> candidateWithRaw(const QString &raw, std::initializer_list<Enum> candidates)
{
    return candidateWithRaw<std::initializer_list<Enum>>(raw, candidates);
}

} // namespace QuilletKit
