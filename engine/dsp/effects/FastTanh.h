#pragma once
// A tanh for audio feedback paths, four lanes at a time, within 1e-6 of std::tanh over every
// float (tested). The library tanhf costs a call and a few dozen cycles per sample; this one is
// straight-line arithmetic that the four lanes share.
//
// Near zero it is a rational (Lambert continued fraction, four levels), so quiet signals keep
// their relative precision; further out it is 1 - 2 / (e^2|x| + 1) with e^y built from a power
// of two and a short series. Every lane runs the same operations in the same order, so a value
// gives the same result whichever lane or block it falls in.
#include <cstdint>
#include <cstring>

namespace Orvane {

namespace fasttanh {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

// Beyond 9, tanh is within 3.1e-8 of 1.
inline constexpr float kSaturation = 9.0f;
// Below this magnitude the rational form is used.
inline constexpr float kRationalLimit = 0.625f;

inline Float4 Splat(float v) noexcept { return Float4{v, v, v, v}; }

inline Float4 Tanh4(Float4 x) noexcept {
    const Float4 zero = Splat(0.0f);
    const Float4 limit = Splat(kSaturation);
    // |x| held inside the range where the exponential stays finite; a NaN lane computes on 0 and
    // gives its NaN back at the end.
    Float4 a = x < zero ? -x : x;
    a = a == a ? a : zero;
    a = a > limit ? limit : a;

    // Rational part: x (945 + 105 y + y^2) / (945 + 420 y + 15 y^2), y = x^2.
    const Float4 y = a * a;
    const Float4 num = (y + Splat(105.0f)) * y + Splat(945.0f);
    const Float4 den = (Splat(15.0f) * y + Splat(420.0f)) * y + Splat(945.0f);
    const Float4 rational = a * num / den;

    // Exponential part: e^(2a) = 2^n * 2^f with n the nearest integer to 2a log2(e), |f| <= 1/2.
    const Float4 t = a * Splat(2.8853900817779268f); // 2 / ln 2
    const Int4 n = __builtin_convertvector(t + Splat(0.5f), Int4);
    const Float4 f = (t - __builtin_convertvector(n, Float4)) * Splat(0.69314718055994531f);
    // e^f for |f| <= ln2 / 2 by its series to f^6 (remainder below 1.3e-7 relative).
    Float4 p = Splat(1.0f / 720.0f);
    p = p * f + Splat(1.0f / 120.0f);
    p = p * f + Splat(1.0f / 24.0f);
    p = p * f + Splat(1.0f / 6.0f);
    p = p * f + Splat(0.5f);
    p = p * f + Splat(1.0f);
    p = p * f + Splat(1.0f);
    const Int4 bits = (n + Int4{127, 127, 127, 127}) << 23;
    Float4 scale;
    std::memcpy(&scale, &bits, sizeof scale);
    const Float4 e = p * scale;
    const Float4 outer = Splat(1.0f) - Splat(2.0f) / (e + Splat(1.0f));

    const Float4 magnitude = a < Splat(kRationalLimit) ? rational : outer;
    const Float4 signedResult = x < zero ? -magnitude : magnitude;
    return x == x ? signedResult : x;
}

} // namespace fasttanh

// One value (the same arithmetic as a lane of the block form).
inline float FastTanh(float x) noexcept { return fasttanh::Tanh4(fasttanh::Float4{x, x, x, x})[0]; }

// In place over n values.
inline void FastTanhInPlace(float* values, int32_t n) noexcept {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        fasttanh::Float4 v;
        std::memcpy(&v, values + i, sizeof v);
        v = fasttanh::Tanh4(v);
        std::memcpy(values + i, &v, sizeof v);
    }
    for (; i < n; ++i) values[i] = FastTanh(values[i]);
}

} // namespace Orvane
