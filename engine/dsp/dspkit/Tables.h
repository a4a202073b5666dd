#pragma once
// Semitone-ratio tables and the interpolated table read used throughout the resonator library.
#include <array>
#include <cstddef>

#include "dspkit/Math.h"

namespace dspkit {

// Entry i = 2^((i - 128) / 12): whole semitones from -128 to +127.
extern const std::array<float, 256> lut_pitch_ratio_high;
// Entry i = 2^(i / 3072): 1/256 semitone steps within one semitone.
extern const std::array<float, 256> lut_pitch_ratio_low;

// 2^(x / 12) from the two tables, for x in -128..127 (values outside are held at the ends).
inline float SemitonesToRatio(float semitones) noexcept {
    // The upper bound is the largest float below 256, so both indices stay inside the tables.
    const float t = Clamp(semitones + 128.0f, 0.0f, 255.99998f);
    const int whole = static_cast<int>(t);
    const int fraction = static_cast<int>((t - static_cast<float>(whole)) * 256.0f);
    return lut_pitch_ratio_high[static_cast<std::size_t>(whole)] *
           lut_pitch_ratio_low[static_cast<std::size_t>(fraction)];
}

// Linear interpolation of table at x * scale. Positions at or beyond the last entry read the last
// entry (so x = 1 with scale N - 1 is valid), negative ones the first, and NaN the last, so nothing
// reads outside the table.
template <std::size_t N>
inline float Interpolate(const std::array<float, N>& table, float x, float scale) noexcept {
    static_assert(N >= 2);
    const float position = Clamp(x * scale, 0.0f, static_cast<float>(N - 1));
    const int index = static_cast<int>(position);
    if (index >= static_cast<int>(N - 1)) return table[N - 1];
    const float fraction = position - static_cast<float>(index);
    const float a = table[static_cast<std::size_t>(index)];
    const float b = table[static_cast<std::size_t>(index) + 1];
    return a + (b - a) * fraction;
}

} // namespace dspkit
