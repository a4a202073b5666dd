#pragma once

#include <algorithm>

namespace vocalith {

// S(u) = u²·(3 − 2u) of u clamped to [0, 1]; a NaN passes through unchanged.
inline double smoothstep(double u) {
    const double c = std::clamp(u, 0.0, 1.0);
    return c * c * (3.0 - 2.0 * c);
}

} // namespace vocalith
