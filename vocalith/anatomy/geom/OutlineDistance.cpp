#include "anatomy/geom/OutlineDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vocalith {

double signed_outline_distance(const Polyline& outline, Point p) {
    const std::size_t n = outline.size();
    double best = std::numeric_limits<double>::infinity();
    if (n == 0) return best;
    if (n == 1) return std::hypot(p.x - outline.xs[0], p.y - outline.ys[0]);
    bool inside = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double ax = outline.xs[i], ay = outline.ys[i];
        const double bx = outline.xs[i + 1], by = outline.ys[i + 1];
        const double vx = bx - ax, vy = by - ay;
        const double len2 = vx * vx + vy * vy;
        double fx = ax, fy = ay;
        if (std::sqrt(len2) >= 1e-6) {
            const double u = std::clamp(((p.x - ax) * vx + (p.y - ay) * vy) / len2, 0.0, 1.0);
            fx = ax + u * vx;
            fy = ay + u * vy;
        }
        best = std::min(best, std::hypot(p.x - fx, p.y - fy));
        // Even-odd: one end strictly above p, the other at or below, crossing right of p.
        if ((ay > p.y) != (by > p.y)) {
            const double xc = ax + (p.y - ay) * vx / vy;
            if (xc > p.x) inside = !inside;
        }
    }
    return inside ? -best : best;
}

Point point_at_arc(const Polyline& line, std::span<const double> arc, double q) {
    const std::size_t n = std::min(line.size(), arc.size());
    if (n == 0) return {0.0, 0.0};
    if (n == 1) return line.at(0);
    std::size_t i = 0;
    while (i + 2 < n && arc[i + 1] < q) ++i;
    const double len = arc[i + 1] - arc[i];
    const double f = len < 1e-9 ? 0.0 : std::clamp((q - arc[i]) / len, 0.0, 1.0);
    return {line.xs[i] + f * (line.xs[i + 1] - line.xs[i]), line.ys[i] + f * (line.ys[i + 1] - line.ys[i])};
}

} // namespace vocalith
