#pragma once
// A control value that arrived non-finite is replaced by a safe one instead of reaching the sound.

#include <cmath>

namespace vocalith {

inline double finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

} // namespace vocalith
