/*
 * Gathers ray crossings into the caller's buffer through a visitor that stops the walk once it is
 * full.
 */
#include "anatomy/geom/RayPolyline.h"

namespace vocalith {

std::size_t ray_polyline(const Polyline& line, std::span<double> hits, double ox, double oy, double dx,
                         double dy, double tmax, const OutlineIndex* index) {
    std::size_t count = 0;
    // The visitor writes before checking for room.
    if (hits.empty()) return 0;
    for_each_ray_crossing(line, index, ox, oy, dx, dy, tmax, [&](double t, double) {
        hits[count++] = t;
        return count < hits.size();
    });
    return count;
}

} // namespace vocalith
