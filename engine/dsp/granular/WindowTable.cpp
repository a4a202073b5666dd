/*
 * Builds one shared Hann table on first use and reads it by phase, bending the interpolated value
 * when the shape is far enough from 0.5.
 */
#include "granular/WindowTable.h"

#include <cmath>

#include "dspkit/Math.h"

namespace Daradazadod {

WindowTable::WindowTable() noexcept {
    constexpr double kTwoPi = 6.283185307179586;
    for (int k = 0; k < kSize; ++k)
        values_[static_cast<std::size_t>(k)] =
            static_cast<float>(0.5 * (1.0 - std::cos(kTwoPi * k / static_cast<double>(kSize - 1))));
    // Exact zeros at both ends: a grain starts and ends in silence.
    values_[0] = 0.0f;
    values_[kSize - 1] = 0.0f;
}

const WindowTable& WindowTable::Instance() noexcept {
    static const WindowTable table;
    return table;
}

float WindowTable::Lookup(float phase) const noexcept {
    const float f = dspkit::Clamp(phase, 0.0f, 1.0f) * static_cast<float>(kSize - 1);
    const int i = static_cast<int>(f);
    // At phase 1, i is 4095, so next stays on the last entry instead of running past the table.
    const int next = i + 1 < kSize ? i + 1 : i;
    const float w = values_[static_cast<std::size_t>(i)];
    return w + (values_[static_cast<std::size_t>(next)] - w) * (f - static_cast<float>(i));
}

float WindowTable::GetShaped(float phase, float shape) const noexcept {
    float v = Lookup(phase);
    if (!WindowShapingOn(shape)) return v;
    if (shape > 0.5f) {
        // Closes part of the gap to 1: shape 0.75 closes 35 %, lifting 0.5 to 0.675.
        v = v + (1.0f - v) * 2.0f * (shape - 0.5f) * 0.7f;
    } else if (shape < 0.5f) {
        // The exponent runs from 1 to 3: shape 0.25 squares v, so 0.5 becomes 0.25.
        v = std::pow(v, 1.0f + 4.0f * (0.5f - shape));
    }
    return dspkit::Clamp(v, 0.0f, 1.0f);
}

} // namespace Daradazadod
