/*
 * Samples a cubic for each pair of neighbouring control points, blending x and y separately with
 * the same weights.
 */
#include "anatomy/geom/CatmullRom.h"

namespace vocalith {

std::vector<Point> catmull_rom(std::span<const Point> points, unsigned subdivisions) {
    const std::size_t n = points.size();
    // Also keeps the unsigned n - 1 below from wrapping on empty input.
    if (n < 2) return std::vector<Point>(points.begin(), points.end());
    const unsigned m = subdivisions == 0 ? 1u : subdivisions;
    std::vector<Point> out;
    out.reserve((n - 1) * m + 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Point p0 = points[i == 0 ? 0 : i - 1];
        const Point p1 = points[i];
        const Point p2 = points[i + 1];
        const Point p3 = points[i + 2 < n ? i + 2 : n - 1];
        // t stays below 1, so a shared control point is written once, as the next span's t = 0; m
        // = 4 gives 0, 0.25, 0.5, 0.75.
        for (unsigned k = 0; k < m; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(m);
            const double t2 = t * t;
            const double t3 = t2 * t;
            auto blend = [&](double a0, double a1, double a2, double a3) {
                return 0.5 * (2.0 * a1 + t * (a2 - a0) + t2 * (2.0 * a0 - 5.0 * a1 + 4.0 * a2 - a3) +
                              t3 * (3.0 * a1 - a0 - 3.0 * a2 + a3));
            };
            out.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    // No span reaches t = 1, so the end point is copied here.
    out.push_back(points[n - 1]);
    return out;
}

} // namespace vocalith
