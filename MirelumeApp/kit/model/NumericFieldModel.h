#pragma once
// The numeric field's mapping between a value in display units (milliseconds, percent, hertz …) and
// its fader's position 0…1: linear over the range unless the caller gives a pair of conversions (a
// logarithmic time curve, say), every stored value clamped to the range, and the value text, a whole
// number (halves away from zero) with the unit appended.
#include <functional>
#include <string>

namespace MirelumeApp {

class NumericFieldModel {
public:
    using Conversion = std::function<float(float)>;

    // A range given upside down is put right; a bound that is not a number becomes 0.
    NumericFieldModel(float lower, float upper, std::string unit, Conversion toNormalized = {},
                      Conversion fromNormalized = {});

    float lower() const { return lower_; }
    float upper() const { return upper_; }
    const std::string& unit() const { return unit_; }

    // The value clamped to the range, lower bound first (a value that is not a number reads as the
    // lower bound).
    float clamped(float value) const;
    // The fader's position for a stored value: the conversion (or the linear map) of the clamped
    // value, clamped to 0…1; 0 on an empty range.
    float position(float stored) const;
    // The display value of a position (clamped to 0…1 first), before clamping to the range.
    float displayValue(float position) const;
    // What a fader move to `position` stores: the display value clamped to the range.
    float storedValue(float position) const;
    // The text of a position: "63ms", "-3ms", "50%".
    std::string valueText(float position) const;
    // The text of a display value. One that is not finite or lies beyond ±2^53 is shown as the
    // nearest bound of the range (not a number as the lower one): no whole number stands for it.
    std::string textOfDisplayValue(double display) const;

private:
    float lower_;
    float upper_;
    std::string unit_;
    Conversion toNormalized_;
    Conversion fromNormalized_;
};

} // namespace MirelumeApp
