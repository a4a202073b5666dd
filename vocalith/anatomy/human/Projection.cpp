/*
 * Projects points onto a polyline: the nearest foot among the segments is found first, then turned
 * into an arc position and a signed distance. With an index, runs are visited by box distance
 * until one lies too far to matter; otherwise the segments are scanned straight through. The
 * point-set query repeats this per point and keeps the smallest signed value, so a point far to
 * the left beats one that just touches.
 */
#include "anatomy/human/Projection.h"

#include <algorithm>

namespace vocalith {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct NearestFoot {
    double distance = kInf;
    std::size_t segment = 0;
    double u = 0.0;
    Point foot{};
};

// Segments [first, end) against p. Runs may be visited in any order: the smallest distance
// wins, and on a tie the earlier segment, exactly as one scan in segment order would decide.
void scan_segments(const Polyline& line, std::size_t first, std::size_t end, double px, double py,
                   NearestFoot& best) {
    for (std::size_t i = first; i < end; ++i) {
        const double ax = line.xs[i], ay = line.ys[i];
        const double vx = line.xs[i + 1] - ax, vy = line.ys[i + 1] - ay;
        const double len2 = vx * vx + vy * vy;
        if (len2 < 1e-12) continue;
        const double u = segment_fraction((px - ax) * vx + (py - ay) * vy, len2);
        const double fx = ax + u * vx, fy = ay + u * vy;
        const double dist = length_of(px - fx, py - fy);
        if (dist < best.distance || (dist == best.distance && i < best.segment)) {
            best.distance = dist;
            best.segment = i;
            best.u = u;
            best.foot = {fx, fy};
        }
    }
}

} // namespace

Projection project_on(const Polyline& line, std::span<const double> arc, double px, double py,
                      const OutlineIndex* index, double limit) {
    // A shorter `arc` cuts the search down to the vertices it covers, so the arc lookup below
    // stays in bounds.
    const std::size_t n = std::min(line.size(), arc.size());
    NearestFoot best;
    if (n >= 2) {
        RunDistance order[kMaxOrderedRuns];
        // One more than the limit stands for "no usable order" and selects the full scan, as does
        // a larger count from the index.
        const std::size_t ordered =
            index != nullptr ? runs_by_distance(*index, px, py, limit, order) : kMaxOrderedRuns + 1;
        if (ordered > kMaxOrderedRuns) {
            scan_segments(line, 0, n - 1, px, py, best);
        } else {
            // Nearest boxes first: an early close hit lets every farther run be skipped.
            for (std::size_t k = 0; k < ordered; ++k) {
                if (box_beyond(order[k].d2, std::min(best.distance, limit), px, py)) break;
                const std::size_t r = order[k].run;
                // The end is held to n - 1 because the scan also reads vertex i + 1.
                scan_segments(line, index->first_segment(r), std::min(index->end_segment(r), n - 1), px, py,
                              best);
            }
        }
    }

    Projection out;
    out.distance = best.distance;
    out.segment = best.segment;
    if (best.distance < kInf) {
        const std::size_t i = best.segment;
        const double ax = line.xs[i], ay = line.ys[i];
        const double vx = line.xs[i + 1] - ax, vy = line.ys[i + 1] - ay;
        out.foot = best.foot;
        out.arc = arc[i] + best.u * std::sqrt(vx * vx + vy * vy);
        // For a segment from (0, 0) to (1, 0) and the point (0.5, -1), 0 > -1 holds, so the result
        // is +1: below a forward-running line is positive.
        out.signed_distance = (px - ax) * vy > (py - ay) * vx ? best.distance : -best.distance;
    } else {
        out.signed_distance = best.distance;
    }
    return out;
}

Approach closest_approach(const Polyline& line, std::span<const double> arc, std::span<const Point> points,
                          const OutlineIndex* index) {
    Approach out{kInf, {0.0, 0.0}};
    if (line.size() < 2) return out;
    std::size_t seg = 0;
    for (const Point& p : points) {
        const Projection pr = project_on(line, arc, p.x, p.y, index);
        if (pr.signed_distance < out.distance) {
            out.distance = pr.signed_distance;
            seg = pr.segment;
        }
    }
    // When no point gave a finite distance, `seg` is still 0 and the normal comes from the first
    // segment.
    const double vx = line.xs[seg + 1] - line.xs[seg];
    const double vy = line.ys[seg + 1] - line.ys[seg];
    const double len = length_of(vx, vy);
    out.normal = len == 0.0 ? Point{vy, -vx} : Point{vy / len, -vx / len};
    return out;
}

} // namespace vocalith
