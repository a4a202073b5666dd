#pragma once

#include "anatomy/geom/OutlineIndex.h"
#include "anatomy/geom/Polyline.h"

#include <cmath>
#include <cstddef>
#include <span>

namespace vocalith {

// cross(u, v) = u.x·v.y − u.y·v.x
inline double cross2(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// Crossing of the ray's line o + t·d with segment a→b, using the same side test and parameter
// formula everywhere so that forward and backward casts agree. Returns false when the segment's
// ends lie on the same side or the segment runs parallel to the ray; `den` = cross(d, b − a).
inline bool ray_segment(double ox, double oy, double dx, double dy, double ax, double ay, double bx,
                        double by, double& t, double& den) {
    // A vertex exactly on the ray's line counts as the non-negative side.
    const double sa = cross2(dx, dy, ax - ox, ay - oy);
    const double sb = cross2(dx, dy, bx - ox, by - oy);
    if ((sa >= 0.0) == (sb >= 0.0)) return false;
    den = cross2(dx, dy, bx - ax, by - ay);
    if (std::fabs(den) < 1e-15) return false;
    t = cross2(ax - ox, ay - oy, bx - ax, by - ay) / den;
    return true;
}

// True when the ray o + t·d, 0 <= t <= tmax, cannot cross any segment inside the box: all of
// the box lies on one side of the ray's line, or all of it projects behind the origin or past
// tmax. The margins stay far above the rounding of the per-segment test.
inline bool ray_misses_box(const RunBox& b, double ox, double oy, double dx, double dy, double tmax) {
    const double ex = b.cx - ox, ey = b.cy - oy;
    const double adx = std::fabs(dx), ady = std::fabs(dy);
    const double size = (adx + ady) * (1.0 + std::fabs(ex) + std::fabs(ey) + b.hx + b.hy);
    const double side = cross2(dx, dy, ex, ey);
    const double side_r = adx * b.hy + ady * b.hx + 1e-9 * size;
    // Along the ray the box spans t·|d|² in [along − along_r, along + along_r].
    const double along = dx * ex + dy * ey;
    const double along_r = adx * b.hx + ady * b.hy + 1e-6 * size;
    // Evaluated without branches: which way a box falls is hard to predict.
    if (side > side_r || side < -side_r) return true;
    return along < -along_r || along > tmax * (dx * dx + dy * dy) + along_r;
}

// Calls visit(t, den) for every crossing of the ray with the polyline at 0 <= t <= tmax, in
// segment order (den as in `ray_segment`), until visit returns false. With an index, runs of
// segments the ray cannot reach are skipped; the crossings reported are the same.
template <class Visit>
void for_each_ray_crossing(const Polyline& line, const OutlineIndex* index, double ox, double oy, double dx,
                           double dy, double tmax, Visit&& visit) {
    for_each_run(line, index, [&](std::size_t first, std::size_t end, const RunBox* box) {
        if (box != nullptr && ray_misses_box(*box, ox, oy, dx, dy, tmax)) return true;
        for (std::size_t j = first + 1; j <= end; ++j) {
            double t = 0.0;
            double den = 0.0;
            if (!ray_segment(ox, oy, dx, dy, line.xs[j - 1], line.ys[j - 1], line.xs[j], line.ys[j], t, den))
                continue;
            if (t >= 0.0 && t <= tmax && !visit(t, den)) return false;
        }
        return true;
    });
}

// Writes the parameters t in [0, tmax] where the ray crosses the polyline into `hits`, in segment
// order (not sorted), at most hits.size() of them; returns how many were written. The direction
// need not be unit length: t is measured in units of |d|. `index`, when given, must have been
// built from `line` as it is now.
std::size_t ray_polyline(const Polyline& line, std::span<double> hits, double ox, double oy, double dx,
                         double dy, double tmax, const OutlineIndex* index = nullptr);

} // namespace vocalith
