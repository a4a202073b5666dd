#pragma once
// Shared shape of the kit's enumerations: each lists its cases in declaration order in an
// EnumCases specialisation, and these helpers give the raw value, the case list and the
// checked construction from a raw value.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace OrvaneKit {

template <class E> struct EnumCases; // specialised with `static constexpr std::array<E, N> values`

template <class E> constexpr std::span<const E> allCases() { return EnumCases<E>::values; }

template <class E> constexpr std::underlying_type_t<E> rawValue(E e) {
    return static_cast<std::underlying_type_t<E>>(e);
}

// The case with that raw value, or nothing for a number outside the table.
template <class E> constexpr std::optional<E> fromRaw(std::int64_t raw) {
    for (E e : allCases<E>()) {
        if (static_cast<std::int64_t>(rawValue(e)) == raw) {
            return e;
        }
    }
    return std::nullopt;
}

// For the enumerations with text raw values (their rawValue overload returns std::string_view).
template <class E> constexpr std::optional<E> fromRaw(std::string_view raw) {
    for (E e : allCases<E>()) {
        if (rawValue(e) == raw) {
            return e;
        }
    }
    return std::nullopt;
}

} // namespace OrvaneKit
