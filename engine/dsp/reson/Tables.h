#pragma once
// Lookup tables of the resonator library, generated once at start-up.
#include <array>

namespace reson {

// 10^(4 i / 256): four decades of modal Q.
extern const std::array<float, 257> lut_exp_decades;
// Partial stretch per structure value i / 256 (negative: compressed, 0: harmonic, up to 2: bell-like).
extern const std::array<float, 257> lut_stiffness;
// atan(2^(-i / 12)) / pi: group delay of the string's loop filter at i semitones, in periods.
extern const std::array<float, 257> lut_filter_shift;
// FM ratio quantiser in semitones: 23 ratios held over three entries each, ramps between.
extern const std::array<float, 129> lut_fm_ratio_steps;
// Exciter filter coefficients for cutoff 0.497 * i / 256 (g), resonance i / 256 (r),
// h and pulse gain for r = 2.
extern const std::array<float, 257> lut_approx_svf_g;
extern const std::array<float, 257> lut_approx_svf_r;
extern const std::array<float, 257> lut_approx_svf_h;
extern const std::array<float, 257> lut_approx_svf_gain;
// sin(2 pi i / 4096) over one and a quarter cycles: the cosine is the entry 1024 further on.
extern const std::array<float, 5121> lut_sine;

} // namespace reson
