#pragma once
// Typed reads and writes of single JSON values, shared by the slot and patch documents. Documents
// are untrusted: a read never throws and never converts an out-of-range double to an integer.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace OrvaneKit::json_values {

// An integer, or a whole number written with a fraction part or an exponent, inside 64 bits.
std::optional<std::int64_t> readInteger(const nlohmann::json& v);
// A number that rounds to a finite 32-bit float.
std::optional<float> readFloat(const nlohmann::json& v);
// Any finite number.
std::optional<double> readDouble(const nlohmann::json& v);
std::optional<bool> readBool(const nlohmann::json& v);

// The double nearest the float's shortest round-trip decimal, so 0.3f is written as 0.3.
double floatForJson(float v);

} // namespace OrvaneKit::json_values
