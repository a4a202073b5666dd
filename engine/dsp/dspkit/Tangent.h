#pragma once
// Polynomial approximations of tan(pi * f) for filter coefficients, f in cycles per sample.
// They replace library calls on the audio thread; pick the cheapest one accurate enough.

namespace dspkit {

inline constexpr float kPi = 3.14159265358979323846f;

// Good up to about 8 kHz at 48 kHz.
constexpr float TanFast(float f) noexcept {
    const float f2 = f * f;
    return f * (kPi + 11.583945f * f2);
}

constexpr float TanMedium(float f) noexcept {
    const float f2 = f * f;
    return f * (kPi + f2 * (10.108047f + 55.787388f * f2));
}

// Close to the real tangent almost up to Nyquist.
constexpr float TanAccurate(float f) noexcept {
    const float f2 = f * f;
    return f * (kPi +
                f2 * (10.335365f + f2 * (40.8207f + f2 * (161.2053f + f2 * (86.462036f + 2799.8835f * f2)))));
}

} // namespace dspkit
