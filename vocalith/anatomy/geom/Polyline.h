#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace vocalith {

// A point in the midsagittal plane (cm; x towards the lips, y up).
struct Point {
    double x = 0.0;
    double y = 0.0;
};

// Vertices kept as two parallel coordinate arrays; segment i joins vertex i and i + 1.
struct Polyline {
    std::vector<double> xs;
    std::vector<double> ys;

    std::size_t size() const { return xs.size() < ys.size() ? xs.size() : ys.size(); }
    void clear() {
        xs.clear();
        ys.clear();
    }
    void push(double x, double y) {
        xs.push_back(x);
        ys.push_back(y);
    }
    void push(Point p) { push(p.x, p.y); }
    Point at(std::size_t i) const { return {xs[i], ys[i]}; }
};

// |(dx, dy)|. The plain square root wherever the squares can neither overflow nor underflow
// (every tract coordinate), hypot's slower rescaling only outside that range; a non-number
// takes hypot's rules (an infinite part wins).
inline double length_of(double dx, double dy) {
    const double d2 = dx * dx + dy * dy;
    if (d2 >= 1e-280 && d2 <= 1e280) return std::sqrt(d2);
    return std::hypot(dx, dy);
}

// clamp(t / len2, 0, 1) for a segment of squared length len2 > 0 and projection t of a point on
// it: the division is skipped where its clamped outcome is already certain (at or past the far
// end it is 1, clearly before the near end 0), which is the common case away from the foot.
inline double segment_fraction(double t, double len2) {
    if (t >= len2 && len2 <= 1.7976931348623157e308) return 1.0;
    if (t < -1e-300 * len2) return 0.0;
    const double u = t / len2;
    return u < 0.0 ? 0.0 : (u > 1.0 ? 1.0 : u);
}

// Fills `arc` with the running length from vertex 0 to each vertex (entry 0 is 0).
void arc_lengths(const Polyline& line, std::vector<double>& arc);

} // namespace vocalith
