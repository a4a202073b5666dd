#include "OrvaneKit/JsonValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace OrvaneKit::json_values {

std::optional<std::int64_t> readInteger(const nlohmann::json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) {
        return v.get<std::int64_t>();
    }
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(u);
        }
        return std::nullopt;
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

std::optional<double> readDouble(const nlohmann::json& v) {
    if (!v.is_number()) {
        return std::nullopt;
    }
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<float> readFloat(const nlohmann::json& v) {
    const auto d = readDouble(v);
    if (!d) {
        return std::nullopt;
    }
    // Converting a double outside the float range is undefined, so decide the rounding here: up
    // to half a unit beyond the largest float rounds back to it, from there on to infinity.
    constexpr double largest = std::numeric_limits<float>::max();
    const double overflow = largest + std::ldexp(1.0, 103);
    const double magnitude = std::fabs(*d);
    if (magnitude >= overflow) {
        return std::nullopt;
    }
    if (magnitude > largest) {
        return *d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    }
    return static_cast<float>(*d);
}

std::optional<bool> readBool(const nlohmann::json& v) {
    return v.is_boolean() ? std::optional<bool>(v.get<bool>()) : std::nullopt;
}

double floatForJson(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

} // namespace OrvaneKit::json_values
