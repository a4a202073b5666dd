/*
 * Converts between a stored value in display units and a fader position, and formats the value as
 * text. `position` clamps the stored value before converting it, whereas `storedValue` converts
 * the position first and clamps the result. The object does not change after construction, so the
 * calls need no order.
 */
#include "kit/model/NumericFieldModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace MirelumeApp {
namespace {

constexpr double kLargestExactWhole = 9007199254740992.0; // 2^53

float clamp01(float n) {
    if (!(n > 0.0f)) return 0.0f; // also not a number
    return n > 1.0f ? 1.0f : n;
}

// Needed before min and max, whose result with a NaN would depend on argument order.
float finiteOrZero(float v) { return std::isnan(v) ? 0.0f : v; }

} // namespace

NumericFieldModel::NumericFieldModel(float lower, float upper, std::string unit, Conversion toNormalized,
                                     Conversion fromNormalized)
    : lower_(std::min(finiteOrZero(lower), finiteOrZero(upper))),
      upper_(std::max(finiteOrZero(lower), finiteOrZero(upper))), unit_(std::move(unit)),
      toNormalized_(std::move(toNormalized)), fromNormalized_(std::move(fromNormalized)) {}

float NumericFieldModel::clamped(float value) const {
    float v = value;
    // Written as a negation so that NaN, for which every ordered comparison is false, also lands
    // on the lower bound.
    if (!(v >= lower_)) v = lower_;
    if (v > upper_) v = upper_;
    return v;
}

float NumericFieldModel::position(float stored) const {
    const float c = clamped(stored);
    if (toNormalized_) return clamp01(toNormalized_(c));
    const double span = static_cast<double>(upper_) - static_cast<double>(lower_);
    if (!(span > 0)) return 0.0f;
    // On a range of 20 to 220, a stored 70 gives 50 / 200 = 0.25, and `displayValue` turns 0.25
    // back into 70.
    return clamp01(static_cast<float>((static_cast<double>(c) - lower_) / span));
}

float NumericFieldModel::displayValue(float position) const {
    const float n = clamp01(position);
    // A custom conversion may leave the range here; `storedValue` clamps that, but `valueText`
    // shows it as it is.
    if (fromNormalized_) return fromNormalized_(n);
    const double span = static_cast<double>(upper_) - static_cast<double>(lower_);
    return static_cast<float>(lower_ + n * span);
}

float NumericFieldModel::storedValue(float position) const { return clamped(displayValue(position)); }

std::string NumericFieldModel::valueText(float position) const {
    return textOfDisplayValue(static_cast<double>(displayValue(position)));
}

std::string NumericFieldModel::textOfDisplayValue(double display) const {
    double d = display;
    if (std::isnan(d)) {
        d = lower_;
    } else if (d > kLargestExactWhole) {
        d = upper_;
    } else if (d < -kLargestExactWhole) {
        d = lower_;
    }
    // The bounds themselves may lie beyond 2^53.
    d = std::clamp(d, -kLargestExactWhole, kLargestExactWhole);
    // Casting an out-of-range double to an integer is undefined, so the clamp must come first.
    // Going through an integer also turns -0.4 into "0", not "-0".
    const auto whole = static_cast<std::int64_t>(std::round(d)); // halves away from zero
    return std::to_string(whole) + unit_;
}

} // namespace MirelumeApp
