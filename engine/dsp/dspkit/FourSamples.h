#pragma once
// Four neighbouring samples as one vector, for sample-wise loops the compiler does not vectorise at
// this optimisation level: each lane takes the same operations as the scalar loop, so results match.
// Always inlined, so a function built for two instruction sets (DSPKIT_WIDE_CLONES) has them in both.
#include <cstdint>
#include <cstring>

namespace dspkit {

using Float4 = float __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Float4 LoadFour(const float* p) noexcept {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::always_inline]] inline void StoreFour(float* p, Float4 v) noexcept { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline Float4 Splat(float x) noexcept { return Float4{x, x, x, x}; }

// std::fabs on each lane: the sign bit cleared, nothing else touched.
[[gnu::always_inline]] inline Float4 Abs(Float4 x) noexcept {
    using Bits = uint32_t __attribute__((vector_size(16)));
    return reinterpret_cast<Float4>(reinterpret_cast<Bits>(x) &
                                    Bits{0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu});
}

// dspkit::Clamp on each lane (a NaN takes the upper bound).
[[gnu::always_inline]] inline Float4 ClampLanes(Float4 x, float lo, float hi) noexcept {
    const Float4 upper = x < Splat(hi) ? x : Splat(hi);
    return Splat(lo) < upper ? upper : Splat(lo);
}

} // namespace dspkit
