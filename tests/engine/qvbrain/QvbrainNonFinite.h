#pragma once
// The non-finite values the tuning and grid tests hand over.
#include <limits>

namespace qvbrain_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace qvbrain_test
