#pragma once
// Four neighbouring samples as one vector, for sample-wise loops the compiler does not vectorise at
// this optimisation level: each lane takes the same operations as the scalar loop, so results match.
#include <cstring>

namespace dspkit {

using Float4 = float __attribute__((vector_size(16)));

inline Float4 LoadFour(const float* p) noexcept {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void StoreFour(float* p, Float4 v) noexcept { std::memcpy(p, &v, sizeof v); }

} // namespace dspkit
