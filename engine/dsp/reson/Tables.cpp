/*
 * Computes the constant curves that the resonator code reads by index, so the powers, tangents and
 * sines are evaluated once at start-up. Apart from the FM ratio table, each is a formula of the
 * index passed through one generator, which works in double and narrows to float at the end. The
 * stiffness and FM builders also fix their last entries by hand.
 */
#include "reson/Tables.h"

#include <cmath>
#include <numbers>
#include <cstddef>

namespace reson {
namespace {

using std::numbers::pi;

template <std::size_t N, typename F> std::array<float, N> Generate(F entry) {
    std::array<float, N> table{};
    for (std::size_t i = 0; i < N; ++i) table[i] = static_cast<float>(entry(static_cast<double>(i)));
    return table;
}

// Four pieces: a line from -0.0625 up to 0 at 0.25, a flat stretch to 0.3, an exponential, then
// half a cosine from 1 to 2. The exponential reaches about 1.0016 at 0.9, so that seam is nearly
// continuous.
double Stiffness(double s) {
    if (s < 0.25) return -(0.25 - s) / 4.0;
    if (s < 0.3) return 0.0;
    if (s < 0.9) return 0.01 * std::pow(10.0, 2.005 * (s - 0.3) / 0.6) - 0.01;
    const double u = (s - 0.9) / 0.1;
    return 1.5 - std::cos(pi * u * u) / 2.0;
}

std::array<float, 257> MakeStiffness() {
    auto table = Generate<257>([](double i) { return Stiffness(i / 256.0); });
    // The top of the curve is pinned so the last interpolation span is flat.
    table[255] = 2.0f;
    table[256] = 2.0f;
    return table;
}

// The factor 0.497 stops short of 0.5, where the tangent diverges; entry 256 is about 106.
double SvfG(double i) { return std::tan(pi * 0.497 * i / 256.0); }

// 23 ratios, each three times, then the widest gaps are split at their midpoints until the table
// has 128 entries: plateaus at the ratios joined by straight ramps.
std::array<float, 129> MakeFmRatioSteps() {
    const double cents16 = std::pow(2.0, 16.0 / 1200.0); // a slightly sharp detune of a ratio
    const double root2 = std::sqrt(2.0);
    const double root3 = std::sqrt(3.0);
    // Must stay ascending, since the gaps below are signed differences, and at most 42 ratios fit
    // three times into 128 entries.
    const double ratios[] = {
        0.5,         0.5 * cents16, root2 / 2.0,   pi / 4.0,  1.0,        cents16,     root2, pi / 2.0,
        7.0 / 4.0,   2.0,           2.0 * cents16, 9.0 / 4.0, 11.0 / 4.0, 2.0 * root2, 3.0,   pi,
        2.0 * root3, 4.0,           3.0 * root2,   1.5 * pi,  5.0,        4.0 * root2, 8.0,
    };
    std::array<double, 128> steps{};
    std::size_t count = 0;
    for (double ratio : ratios)
        for (int k = 0; k < 3; ++k) steps[count++] = 12.0 * std::log2(ratio);
    // The 69 seeded entries take 59 insertions. The first splits the 6 semitones between 30 and 36
    // at 33; gaps inside a plateau are zero and never win.
    while (count < steps.size()) {
        std::size_t widest = 0;
        double widestGap = -1.0;
        for (std::size_t i = 0; i + 1 < count; ++i) {
            const double gap = steps[i + 1] - steps[i];
            if (gap > widestGap) { // strict: the first of equal gaps wins
                widestGap = gap;
                widest = i;
            }
        }
        // Shifts from the top down so nothing is overwritten before it is copied.
        for (std::size_t i = count; i > widest + 1; --i) steps[i] = steps[i - 1];
        steps[widest + 1] = 0.5 * (steps[widest] + steps[widest + 2]);
        ++count;
    }
    std::array<float, 129> table{};
    for (std::size_t i = 0; i < steps.size(); ++i) table[i] = static_cast<float>(steps[i]);
    table[128] = table[127];
    return table;
}

} // namespace

// Filled once at start-up, ahead of ordinary static objects.
#define RESON_TABLE __attribute__((init_priority(200)))

RESON_TABLE const std::array<float, 257> lut_exp_decades =
    Generate<257>([](double i) { return std::pow(10.0, 4.0 * i / 256.0); });
RESON_TABLE const std::array<float, 257> lut_stiffness = MakeStiffness();
RESON_TABLE const std::array<float, 257> lut_filter_shift =
    Generate<257>([](double i) { return std::atan(std::pow(2.0, -i / 12.0)) / pi; });
RESON_TABLE const std::array<float, 129> lut_fm_ratio_steps = MakeFmRatioSteps();
RESON_TABLE const std::array<float, 257> lut_approx_svf_g = Generate<257>(SvfG);
// The 0.01 keeps entry 0 finite, at 100.
RESON_TABLE const std::array<float, 257> lut_approx_svf_r =
    Generate<257>([](double i) { return 1.0 / (0.01 + 2.0 * i / 256.0); });
RESON_TABLE const std::array<float, 257> lut_approx_svf_h = Generate<257>([](double i) {
    const double g = SvfG(i);
    return 1.0 / (1.0 + 2.0 * g + g * g);
});
RESON_TABLE const std::array<float, 257> lut_approx_svf_gain =
    Generate<257>([](double i) { return 1.0 / (1.0 + SvfG(i)); });
// 4096 + 1024 + 1 entries: the cosine at phase 4095 reads entry 5119, which still has a right
// neighbour.
RESON_TABLE const std::array<float, 5121> lut_sine =
    Generate<5121>([](double i) { return std::sin(2.0 * pi * i / 4096.0); });

#undef RESON_TABLE

} // namespace reson
