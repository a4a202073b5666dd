#pragma once
// Points compared bit for bit: a projection is a function of the bits, so -0 and 0 are kept apart.

#include "anatomy/geom/Polyline.h"

#include <cstring>

namespace vocalith {

inline bool same_point(Point a, Point b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace vocalith
