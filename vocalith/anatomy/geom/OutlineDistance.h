#pragma once

#include "anatomy/geom/OutlineIndex.h"
#include "anatomy/geom/Polyline.h"

#include <limits>
#include <span>

namespace vocalith {

// Distance from p to the nearest segment of a closed outline (first vertex repeated at the end),
// negative when p lies inside by the even-odd rule. Segments shorter than 1e-6 count as their
// first vertex. +inf for an empty outline. `index`, when given, must have been built from
// `outline` as it is now; it only saves work. With a finite `limit`, a point outside the outline
// and farther than `limit` from it may get +inf (runs beyond the limit are not searched); every
// other point gets the exact distance.
double signed_outline_distance(const Polyline& outline, Point p, const OutlineIndex* index = nullptr,
                               double limit = std::numeric_limits<double>::infinity());

// The point at arc position q along a polyline with arc-length table `arc`; q outside the table
// lands on the nearest end. A polyline without vertices gives the origin.
Point point_at_arc(const Polyline& line, std::span<const double> arc, double q);

} // namespace vocalith
