#pragma once
// The non-finite inputs the exciter tests feed in.
#include <limits>

namespace exciters_test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace exciters_test
