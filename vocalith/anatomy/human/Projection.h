#pragma once

#include "anatomy/geom/OutlineIndex.h"
#include "anatomy/geom/Polyline.h"

#include <cstddef>
#include <limits>
#include <span>

namespace vocalith {

// Nearest point of a polyline to a given point, with its place along the line.
struct Projection {
    double arc = 0.0;             // arc length from vertex 0 to the foot point
    double distance = 0.0;        // >= 0; +inf when the line has no usable segment
    double signed_distance = 0.0; // positive when the point lies right of the segment's direction
    Point foot{};
    std::size_t segment = 0;
};

// Smallest signed distance of a point set to a polyline, and the unit normal (v.y, −v.x)/|v| of
// the segment where it occurs (downwards for a roof running forward).
struct Approach {
    double distance = 0.0;
    Point normal{};
};

// `arc` must hold one entry per vertex. Segments shorter than 1e-6 are skipped; ties keep the
// earlier segment. `index`, when given, must have been built from `line` as it is now; it only
// saves work. With a finite `limit` the search may stop short for a point farther than `limit`
// from the line: its result is then only known to lie at least `limit` away (distance +inf when
// nothing was searched). Points nearer than `limit` always get the exact projection.
Projection project_on(const Polyline& line, std::span<const double> arc, double px, double py,
                      const OutlineIndex* index = nullptr,
                      double limit = std::numeric_limits<double>::infinity());

// `line` needs at least two vertices; otherwise the result is +inf with a zero normal.
Approach closest_approach(const Polyline& line, std::span<const double> arc, std::span<const Point> points,
                          const OutlineIndex* index = nullptr);

} // namespace vocalith
