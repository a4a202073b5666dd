#pragma once
// Numbers the app's tests feed to models and planners to check that they survive them.
#include <limits>

namespace app_test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace app_test
