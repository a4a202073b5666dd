#pragma once
// Angle table of the spectral engine's rectangular-to-polar conversion.
#include <array>
#include <cstdint>

namespace dspkit {

// Entry i = floor(asin(i / 512) * 65536 / (2 pi)), i = 0..512, in 16-bit phase units (65536 per
// turn). Indexed by the sine of the angle, not its tangent; the last entry is 16383 so that every
// entry stays below a quarter turn.
extern const std::array<uint16_t, 513> atan_lut;

} // namespace dspkit
