/*
 * Cuts a polyline into fixed-size runs of segments and boxes each one, so distance and ray queries
 * can rule out whole runs.
 */
#include "anatomy/geom/OutlineIndex.h"

namespace vocalith {

void OutlineIndex::build(const Polyline& line) {
    const std::size_t n = line.size();
    // Clearing keeps the capacity that reserve set up.
    boxes_.clear();
    segments_ = n < 2 ? 0 : n - 1;
    for (std::size_t first = 0; first < segments_; first += kRunSegments) {
        // The last run may be short: 20 segments give [0, 8), [8, 16) and [16, 20), and
        // neighbouring runs share a vertex.
        const std::size_t last = first + kRunSegments < segments_ ? first + kRunSegments : segments_;
        RunBox b;
        b.xmin = b.xmax = line.xs[first];
        b.ymin = b.ymax = line.ys[first];
        // A run of segments [first, last) spans vertices first..last.
        for (std::size_t i = first + 1; i <= last; ++i) {
            const double x = line.xs[i], y = line.ys[i];
            if (x < b.xmin) b.xmin = x;
            if (x > b.xmax) b.xmax = x;
            if (y < b.ymin) b.ymin = y;
            if (y > b.ymax) b.ymax = y;
        }
        b.cx = 0.5 * (b.xmin + b.xmax);
        b.cy = 0.5 * (b.ymin + b.ymax);
        b.hx = 0.5 * (b.xmax - b.xmin);
        b.hy = 0.5 * (b.ymax - b.ymin);
        boxes_.push_back(b);
    }
}

} // namespace vocalith
