#pragma once
// Whole-span checks that let the chain skip per-sample work which would leave the samples as they
// are. Four samples at a time: the chain's spans are short, and the scalar loops are not
// vectorised at this optimisation level.
#include <cstdint>
#include <cstring>

namespace dspkit {

namespace sample_checks {
using Bits4 = uint32_t __attribute__((vector_size(16)));
using Float4 = float __attribute__((vector_size(16)));
} // namespace sample_checks

// Every sample is +0 (the bit pattern 0: -0 does not count).
inline bool AllPositiveZero(const float* x, int32_t n) noexcept {
    using sample_checks::Bits4;
    Bits4 bits = {0, 0, 0, 0};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Bits4 v;
        std::memcpy(&v, x + i, sizeof v);
        bits |= v;
    }
    uint32_t rest = bits[0] | bits[1] | bits[2] | bits[3];
    for (; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, x + i, sizeof b);
        rest |= b;
    }
    return rest == 0;
}

// Every sample is a number with |x| <= limit (NaN and infinities fail).
inline bool AllWithin(const float* x, int32_t n, float limit) noexcept {
    using sample_checks::Bits4;
    using sample_checks::Float4;
    const Float4 bound = {limit, limit, limit, limit};
    const Bits4 magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
    Bits4 outside = {0, 0, 0, 0};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Bits4 v;
        std::memcpy(&v, x + i, sizeof v);
        const Float4 a = reinterpret_cast<Float4>(v & magnitude);
        outside |= reinterpret_cast<Bits4>(~(a <= bound)); // NaN compares false: outside
    }
    bool within = (outside[0] | outside[1] | outside[2] | outside[3]) == 0;
    for (; i < n; ++i) within = within && (x[i] <= limit && x[i] >= -limit);
    return within;
}

// out[i] = in[i] where it is finite, else +0, as Sanitize sample by sample (out may be in).
inline void SanitizeSpan(const float* in, float* out, int32_t n) noexcept {
    using sample_checks::Bits4;
    const Bits4 exponent = {0x7f800000u, 0x7f800000u, 0x7f800000u, 0x7f800000u};
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Bits4 v;
        std::memcpy(&v, in + i, sizeof v);
        v &= reinterpret_cast<Bits4>((v & exponent) != exponent); // all ones where finite
        std::memcpy(out + i, &v, sizeof v);
    }
    for (; i < n; ++i) {
        uint32_t b;
        std::memcpy(&b, in + i, sizeof b);
        if ((b & 0x7f800000u) == 0x7f800000u) b = 0;
        std::memcpy(out + i, &b, sizeof b);
    }
}

} // namespace dspkit
