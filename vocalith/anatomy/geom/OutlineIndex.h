#pragma once
// Bounding boxes over runs of consecutive segments of one polyline. The tract measures every
// wall with dozens of rays and nearest-point searches per commit; a box lets a query skip a
// whole run that it provably cannot touch, so only a few segments are tested exactly.
#include "anatomy/geom/Polyline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vocalith {

// Axis-aligned box of the vertices of one run, with its centre and half extents.
struct RunBox {
    double xmin = 0.0, xmax = 0.0, ymin = 0.0, ymax = 0.0;
    double cx = 0.0, cy = 0.0, hx = 0.0, hy = 0.0;
};

class OutlineIndex {
public:
    static constexpr std::size_t kRunSegments = 8;

    // Room for a polyline of this many vertices, so that `build` never allocates for it.
    void reserve(std::size_t vertices) { boxes_.reserve(vertices / kRunSegments + 1); }

    // Rebuilds the boxes for `line`; call again after every change of the polyline.
    void build(const Polyline& line);

    std::size_t runs() const { return boxes_.size(); }
    const RunBox& box(std::size_t run) const { return boxes_[run]; }
    // Segments [first_segment(r), end_segment(r)) belong to run r.
    std::size_t first_segment(std::size_t run) const { return run * kRunSegments; }
    std::size_t end_segment(std::size_t run) const {
        const std::size_t end = (run + 1) * kRunSegments;
        return end < segments_ ? end : segments_;
    }

private:
    std::vector<RunBox> boxes_;
    std::size_t segments_ = 0;
};

// Visits the segment ranges [first, end) of `line` in order: one range per run of `index`, or
// the whole polyline as one range when there is no index. `visit(first, end, box)` gets the
// run's box (null without an index) and returns false to stop.
template <class Visit> void for_each_run(const Polyline& line, const OutlineIndex* index, Visit&& visit) {
    const std::size_t n = line.size();
    if (n < 2) return;
    if (index == nullptr) {
        visit(std::size_t{0}, n - 1, static_cast<const RunBox*>(nullptr));
        return;
    }
    for (std::size_t r = 0; r < index->runs(); ++r)
        if (!visit(index->first_segment(r), index->end_segment(r), &index->box(r))) return;
}

// Squared distance from p to the box (0 inside it).
inline double box_distance2(const RunBox& b, double px, double py) {
    const double ex = px < b.xmin ? b.xmin - px : (px > b.xmax ? px - b.xmax : 0.0);
    const double ey = py < b.ymin ? b.ymin - py : (py > b.ymax ? py - b.ymax : 0.0);
    return ex * ex + ey * ey;
}

// A box at this squared distance holds no segment nearer to p than `bound`: its vertices, and
// so its segments, lie at least that far away. The margin covers the rounding of the exact
// distance computations, so skipping such a run never changes a result.
inline bool box_beyond(double box_d2, double bound, double px, double py) {
    const double slack = bound + 1e-9 * (1.0 + (px < 0 ? -px : px) + (py < 0 ? -py : py) + bound);
    return box_d2 > slack * slack;
}

// One run and its box's squared distance from a query point.
struct RunDistance {
    double d2;
    std::uint32_t run;
};

// Most runs `runs_by_distance` orders; a larger index is searched in plain run order.
inline constexpr std::size_t kMaxOrderedRuns = 64;

// Writes the runs of `index` that may hold a segment nearer to (px, py) than `bound` into
// `out` (room for kMaxOrderedRuns), nearest box first, and returns their count. Returns
// kMaxOrderedRuns + 1 when the index has more runs than that. A non-number distance counts
// as 0, so such a run is searched rather than skipped.
inline std::size_t runs_by_distance(const OutlineIndex& index, double px, double py, double bound,
                                    RunDistance* out) {
    const std::size_t runs = index.runs();
    if (runs > kMaxOrderedRuns) return kMaxOrderedRuns + 1;
    std::size_t count = 0;
    for (std::size_t r = 0; r < runs; ++r) {
        double d2 = box_distance2(index.box(r), px, py);
        if (!(d2 >= 0.0)) d2 = 0.0;
        if (box_beyond(d2, bound, px, py)) continue;
        std::size_t k = count++;
        while (k > 0 && out[k - 1].d2 > d2) {
            out[k] = out[k - 1];
            --k;
        }
        out[k] = {d2, static_cast<std::uint32_t>(r)};
    }
    return count;
}

} // namespace vocalith
