#pragma once
// Float-to-integer conversions for values that come from frames. A decoded take can carry NaN and
// infinities, and converting those (or anything out of range) to an integer is undefined, so every
// truncation in the simulations goes through here.
#include <cmath>
#include <cstdint>

namespace OrvaneKit {

// Truncates towards zero and clamps into [lo, hi]; NaN gives lo.
inline std::int64_t checkedTrunc(double v, std::int64_t lo, std::int64_t hi) {
    if (!(v == v)) {
        return lo;
    }
    if (v <= static_cast<double>(lo)) {
        return lo;
    }
    if (v >= static_cast<double>(hi)) {
        return hi;
    }
    const auto t = static_cast<std::int64_t>(std::trunc(v));
    return t < lo ? lo : (t > hi ? hi : t);
}

} // namespace OrvaneKit
