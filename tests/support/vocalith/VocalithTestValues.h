#pragma once
// Values the sung-voice tests share.

#include <limits>

namespace vocalith_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace vocalith_test
