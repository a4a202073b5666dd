#pragma once

#include "anatomy/geom/Polyline.h"

#include <cstddef>
#include <span>

namespace vocalith {

// cross(u, v) = u.x·v.y − u.y·v.x
inline double cross2(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// Crossing of the ray's line o + t·d with segment a→b, using the same side test and parameter
// formula everywhere so that forward and backward casts agree. Returns false when the segment's
// ends lie on the same side or the segment runs parallel to the ray; `den` = cross(d, b − a).
bool ray_segment(double ox, double oy, double dx, double dy, double ax, double ay, double bx, double by,
                 double& t, double& den);

// Writes the parameters t in [0, tmax] where the ray crosses the polyline into `hits`, in segment
// order (not sorted), at most hits.size() of them; returns how many were written. The direction
// need not be unit length: t is measured in units of |d|.
std::size_t ray_polyline(const Polyline& line, std::span<double> hits, double ox, double oy, double dx,
                         double dy, double tmax);

} // namespace vocalith
