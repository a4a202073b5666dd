#pragma once

#include <cstdint>

namespace vocalith {

// Small counter-based generator used by the acoustic models: cheap, deterministic per seed and
// identical on every platform, so two voices fed the same inputs render the same samples.
struct Mulberry32 {
    static constexpr std::uint32_t kIncrement = 0x6D2B79F5u;

    std::uint32_t state = 0;

    // Uniform value in [0, 1); advances the counter by one step.
    double uniform() {
        state += kIncrement;
        std::uint32_t z = state;
        z = (z ^ (z >> 15)) * (z | 1u);
        z ^= z + (z ^ (z >> 7)) * (z | 61u);
        z ^= z >> 14;
        return static_cast<double>(z) / 4294967296.0;
    }

    // Approximately normal value (zero mean, unit variance) from four uniforms; bounded to ±2·√3,
    // which keeps a single draw from ever producing an extreme period or amplitude.
    double gaussian() {
        const double a = uniform();
        const double b = uniform();
        const double c = uniform();
        const double d = uniform();
        return (a + b + c + d - 2.0) * 1.7320508;
    }
};

} // namespace vocalith
