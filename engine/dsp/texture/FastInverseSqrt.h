#pragma once
// 1/sqrt(x) from the bit pattern of x and one Newton step (relative error below 0.2 %). The Newton
// step never overshoots, so x * FastInverseSqrt(x) stays at or below sqrt(x) for positive normal x.
#include <bit>
#include <cstdint>

namespace texture {

inline float FastInverseSqrt(float x) noexcept {
    const uint32_t bits = 0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1);
    const float y = std::bit_cast<float>(bits);
    return y * (1.5f - 0.5f * x * y * y);
}

} // namespace texture
