#pragma once
// Zero-delay-feedback state-variable filter shared by the resonator library.
#include <cstddef>

namespace dspkit {

// g = tan(pi * cutoff), r = 1 / Q, h = 1 / (1 + r g + g^2); s1, s2 are the two integrator states.
// A fresh filter sits at 0.01 cycles per sample with Q 100 (g from the fast tangent).
struct Svf {
    static constexpr float kInitialG = 0.03142751f;
    static constexpr float kInitialR = 0.01f;
    static constexpr float kInitialH = 0.9986998f;

    struct Outputs {
        float low;
        float band;
        float high;
    };

    float g = kInitialG;
    float r = kInitialR;
    float h = kInitialH;
    float s1 = 0.0f;
    float s2 = 0.0f;

    void Init() noexcept { *this = Svf{}; }
    void Reset() noexcept { s1 = s2 = 0.0f; }
    // Both states exactly zero: silence in gives silence out and leaves the filter as it is.
    bool AtRest() const noexcept { return s1 == 0.0f && s2 == 0.0f; }

    // Sets g and r and derives h.
    void SetGR(float newG, float newR) noexcept {
        g = newG;
        r = newR;
        h = 1.0f / (1.0f + r * g + g * g);
    }
    void SetGRH(float newG, float newR, float newH) noexcept {
        g = newG;
        r = newR;
        h = newH;
    }

    Outputs Tick(float x) noexcept {
        const float high = (x - r * s1 - g * s1 - s2) * h;
        const float band = g * high + s1;
        const float low = g * band + s2;
        s1 = g * high + band;
        s2 = g * band + low;
        return {low, band, high};
    }
    float LowPass(float x) noexcept { return Tick(x).low; }
    float BandPass(float x) noexcept { return Tick(x).band; }
    float HighPass(float x) noexcept { return Tick(x).high; }

    // In-place block filtering.
    void ProcessLowPass(float* buffer, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) buffer[i] = LowPass(buffer[i]);
    }
    void ProcessBandPass(float* buffer, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) buffer[i] = BandPass(buffer[i]);
    }
    void ProcessHighPass(float* buffer, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) buffer[i] = HighPass(buffer[i]);
    }
};

} // namespace dspkit
