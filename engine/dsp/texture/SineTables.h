#pragma once
// Sine-derived tables of the texture players: the sine table used for panning and resynthesis,
// the grain window and the analysis/synthesis window of the spectral engine.
#include <array>

namespace texture {

// Entry i = sin(2 pi i / 1024), i = 0..1280: one turn plus a quarter, so entry i + 256 is the
// cosine of entry i.
extern const std::array<float, 1281> lut_sin;

// Entry i = 0.5 - 0.5 cos(pi i / 4096): a rising raised-cosine half, read with interpolation.
extern const std::array<float, 4097> lut_window;

// Analysis and synthesis window of the 4096-point frames. Symmetric (w[i] = w[4096 - i]), 0 at the
// edge, 1 at the centre, and power-complementary at half a frame (w[i]^2 + w[i + 2048]^2 = 1), so
// the squares of four windows a hop of 1024 apart sum to 2. Near the edges it grows as
// 5.66 (i / 4096)^1.25, gentle enough to keep the spectral leakage of the analysis low.
extern const std::array<float, 4096> lut_sine_window_4096;

} // namespace texture
