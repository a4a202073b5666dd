#pragma once
// The value one routed patch field carries on its way to the host or the engine: a float, an
// integer, a Boolean, or one of the per-head lists.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace MirelumeApp {

class QvRoutedValue {
public:
    enum class Kind { floatValue, intValue, boolValue, floats, bools };

    static QvRoutedValue ofFloat(float v) { return QvRoutedValue(Storage(std::in_place_index<0>, v)); }
    static QvRoutedValue ofInt(std::int64_t v) { return QvRoutedValue(Storage(std::in_place_index<1>, v)); }
    static QvRoutedValue ofBool(bool v) { return QvRoutedValue(Storage(std::in_place_index<2>, v)); }
    static QvRoutedValue ofFloats(std::vector<float> v) {
        return QvRoutedValue(Storage(std::in_place_index<3>, std::move(v)));
    }
    static QvRoutedValue ofBools(std::vector<bool> v) {
        return QvRoutedValue(Storage(std::in_place_index<4>, std::move(v)));
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    std::optional<float> asFloat() const;
    std::optional<std::int64_t> asInt() const;
    std::optional<bool> asBool() const;
    const std::vector<float>* asFloats() const { return std::get_if<3>(&value_); }
    const std::vector<bool>* asBools() const { return std::get_if<4>(&value_); }

    // Whether the patch already holds this value: floats within 0.00001, lists element by element
    // exactly, never across kinds, never with a NaN.
    bool approximatelyEquals(const QvRoutedValue& other) const;

    // Exact equality (a NaN is unequal to itself).
    bool operator==(const QvRoutedValue& other) const { return value_ == other.value_; }

private:
    using Storage = std::variant<float, std::int64_t, bool, std::vector<float>, std::vector<bool>>;
    explicit QvRoutedValue(Storage value) : value_(std::move(value)) {}

    Storage value_;
};

} // namespace MirelumeApp
