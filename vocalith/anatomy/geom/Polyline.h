#pragma once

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

// Fills `arc` with the running length from vertex 0 to each vertex (entry 0 is 0).
void arc_lengths(const Polyline& line, std::vector<double>& arc);

} // namespace vocalith
