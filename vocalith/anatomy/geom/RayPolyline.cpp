#include "anatomy/geom/RayPolyline.h"

#include <cmath>

namespace vocalith {

bool ray_segment(double ox, double oy, double dx, double dy, double ax, double ay, double bx, double by,
                 double& t, double& den) {
    // A vertex exactly on the ray's line counts as the non-negative side.
    const double sa = cross2(dx, dy, ax - ox, ay - oy);
    const double sb = cross2(dx, dy, bx - ox, by - oy);
    if ((sa >= 0.0) == (sb >= 0.0)) return false;
    den = cross2(dx, dy, bx - ax, by - ay);
    if (std::fabs(den) < 1e-15) return false;
    t = cross2(ax - ox, ay - oy, bx - ax, by - ay) / den;
    return true;
}

std::size_t ray_polyline(const Polyline& line, std::span<double> hits, double ox, double oy, double dx,
                         double dy, double tmax) {
    const std::size_t n = line.size();
    if (n < 2) return 0;
    std::size_t count = 0;
    for (std::size_t j = 1; j < n && count < hits.size(); ++j) {
        double t = 0.0;
        double den = 0.0;
        if (!ray_segment(ox, oy, dx, dy, line.xs[j - 1], line.ys[j - 1], line.xs[j], line.ys[j], t, den))
            continue;
        if (t >= 0.0 && t <= tmax) hits[count++] = t;
    }
    return count;
}

} // namespace vocalith
