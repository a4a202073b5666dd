#include "anatomy/geom/OutlineDistance.h"

#include <algorithm>
#include <cmath>

namespace vocalith {
namespace {

// Even-odd rule over segments [first, end): one end strictly above p, the other at or below,
// crossing right of p.
bool crossings_flip(const Polyline& o, std::size_t first, std::size_t end, double px, double py) {
    bool flip = false;
    for (std::size_t i = first; i < end; ++i) {
        const double ax = o.xs[i], ay = o.ys[i];
        const double bx = o.xs[i + 1], by = o.ys[i + 1];
        if ((ay > py) != (by > py)) {
            const double xc = ax + (py - ay) * (bx - ax) / (by - ay);
            if (xc > px) flip = !flip;
        }
    }
    return flip;
}

// Nearest distance over segments [first, end), folded into `near`. In-range squared distances
// are compared as squares and rooted once at the end (the root is monotonic, so the minimum is
// the same); only out-of-range ones take `length_of`'s slow path.
struct Nearest {
    double d2 = std::numeric_limits<double>::infinity(); // smallest in-range square
    double other = std::numeric_limits<double>::infinity();
    double value() const { return std::min(std::sqrt(d2), other); }
};

void nearest_in(const Polyline& o, std::size_t first, std::size_t end, double px, double py, Nearest& near) {
    for (std::size_t i = first; i < end; ++i) {
        const double ax = o.xs[i], ay = o.ys[i];
        const double vx = o.xs[i + 1] - ax, vy = o.ys[i + 1] - ay;
        const double len2 = vx * vx + vy * vy;
        double fx = ax, fy = ay;
        if (std::sqrt(len2) >= 1e-6) {
            const double u = segment_fraction((px - ax) * vx + (py - ay) * vy, len2);
            fx = ax + u * vx;
            fy = ay + u * vy;
        }
        const double dx = px - fx, dy = py - fy;
        const double d2 = dx * dx + dy * dy;
        if (d2 >= 1e-280 && d2 <= 1e280)
            near.d2 = std::min(near.d2, d2);
        else
            near.other = std::min(near.other, length_of(dx, dy));
    }
}

} // namespace

double signed_outline_distance(const Polyline& outline, Point p, const OutlineIndex* index, double limit) {
    const std::size_t n = outline.size();
    if (n == 0) return std::numeric_limits<double>::infinity();
    // Scalars rather than the point itself keep its halves in registers in the loops below.
    const double px = p.x, py = p.y;
    if (n == 1) return length_of(px - outline.xs[0], py - outline.ys[0]);

    // Inside or out: only runs that straddle p's height can hold a crossing.
    bool inside = false;
    for_each_run(outline, index, [&](std::size_t first, std::size_t end, const RunBox* box) {
        if (box == nullptr || !(box->ymin > py || box->ymax <= py))
            inside = crossings_flip(outline, first, end, px, py) != inside;
        return true;
    });

    // Nearest boxes first; an inside distance is always wanted in full, an outside one only up
    // to the limit.
    const double bound = inside ? std::numeric_limits<double>::infinity() : limit;
    Nearest near;
    RunDistance order[kMaxOrderedRuns];
    const std::size_t ordered =
        index != nullptr ? runs_by_distance(*index, px, py, bound, order) : kMaxOrderedRuns + 1;
    if (ordered > kMaxOrderedRuns) {
        nearest_in(outline, 0, n - 1, px, py, near);
    } else {
        for (std::size_t k = 0; k < ordered; ++k) {
            if (box_beyond(order[k].d2, std::min(near.value(), bound), px, py)) break;
            const std::size_t r = order[k].run;
            nearest_in(outline, index->first_segment(r), std::min(index->end_segment(r), n - 1), px, py,
                       near);
        }
    }
    const double best = near.value();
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
