/*
 * Typed reads and the tolerant comparison both rest on the variant's index, which doubles as the
 * Kind. The alternatives of Storage, the enumerators and the index numbers used here must
 * therefore keep the same order.
 */
#include "model/QvRoutedValue.h"

#include <cmath>

namespace MirelumeApp {

std::optional<float> QvRoutedValue::asFloat() const {
    // Nothing is converted: an integer 1 read as a float gives none.
    if (const float* v = std::get_if<0>(&value_)) return *v;
    return std::nullopt;
}

std::optional<std::int64_t> QvRoutedValue::asInt() const {
    if (const std::int64_t* v = std::get_if<1>(&value_)) return *v;
    return std::nullopt;
}

std::optional<bool> QvRoutedValue::asBool() const {
    if (const bool* v = std::get_if<2>(&value_)) return *v;
    return std::nullopt;
}

bool QvRoutedValue::approximatelyEquals(const QvRoutedValue& other) const {
    // Past this check both sides hold the same alternative, so no std::get below can throw. Float
    // 0.5 matches 0.500005 but not 0.5001.
    if (value_.index() != other.value_.index()) return false;
    switch (kind()) {
        case Kind::floatValue:
            // A NaN makes the comparison false, so it is never "already held".
            return std::fabs(std::get<0>(value_) - std::get<0>(other.value_)) <= 0.00001f;
        case Kind::intValue:
            return std::get<1>(value_) == std::get<1>(other.value_);
        case Kind::boolValue:
            return std::get<2>(value_) == std::get<2>(other.value_);
        case Kind::floats:
            // Element-wise ==: equal counts, exact elements, a NaN element never equal.
            return std::get<3>(value_) == std::get<3>(other.value_);
        case Kind::bools:
            return std::get<4>(value_) == std::get<4>(other.value_);
    }
    return false;
}

} // namespace MirelumeApp
