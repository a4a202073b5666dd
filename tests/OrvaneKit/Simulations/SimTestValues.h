#pragma once
// Values and angle helpers the simulation tests share.

#include <cmath>
#include <limits>
#include <numbers>

namespace SimTestValues {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

// An angle brought into [-pi, pi], so that two headings compare the short way round.
inline float wrapped(float a) { return std::atan2(std::sin(a), std::cos(a)); }

} // namespace SimTestValues
