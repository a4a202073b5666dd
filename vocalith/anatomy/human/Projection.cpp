#include "anatomy/human/Projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vocalith {

Projection project_on(const Polyline& line, std::span<const double> arc, double px, double py) {
    Projection best;
    best.distance = std::numeric_limits<double>::infinity();
    double sign = 1.0;
    const std::size_t n = std::min(line.size(), arc.size());
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double ax = line.xs[i], ay = line.ys[i];
        const double vx = line.xs[i + 1] - ax, vy = line.ys[i + 1] - ay;
        const double len2 = vx * vx + vy * vy;
        if (len2 < 1e-12) continue;
        const double u = std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0);
        const double fx = ax + u * vx, fy = ay + u * vy;
        // hypot rescales, so tiny or huge coordinates neither underflow nor overflow.
        const double dist = std::hypot(px - fx, py - fy);
        if (dist < best.distance) {
            best.distance = dist;
            best.foot = {fx, fy};
            best.segment = i;
            best.arc = arc[i] + u * std::sqrt(len2);
            sign = (px - ax) * vy > (py - ay) * vx ? 1.0 : -1.0;
        }
    }
    best.signed_distance = sign * best.distance;
    return best;
}

Approach closest_approach(const Polyline& line, std::span<const double> arc, std::span<const Point> points) {
    Approach out{std::numeric_limits<double>::infinity(), {0.0, 0.0}};
    if (line.size() < 2) return out;
    std::size_t seg = 0;
    for (const Point& p : points) {
        const Projection pr = project_on(line, arc, p.x, p.y);
        if (pr.signed_distance < out.distance) {
            out.distance = pr.signed_distance;
            seg = pr.segment;
        }
    }
    const double vx = line.xs[seg + 1] - line.xs[seg];
    const double vy = line.ys[seg + 1] - line.ys[seg];
    const double len = std::hypot(vx, vy);
    out.normal = len == 0.0 ? Point{vy, -vx} : Point{vy / len, -vx / len};
    return out;
}

} // namespace vocalith
