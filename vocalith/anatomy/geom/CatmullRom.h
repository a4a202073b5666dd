#pragma once

#include "anatomy/geom/Polyline.h"

#include <span>
#include <vector>

namespace vocalith {

// Uniform Catmull-Rom curve through every control point, end points repeated as their own
// neighbours. Returns (n - 1)·m + 1 points for n >= 2; fewer than 2 control points are
// returned unchanged, and m = 0 is taken as 1.
std::vector<Point> catmull_rom(std::span<const Point> points, unsigned subdivisions);

} // namespace vocalith
