/*
 * Builds the cumulative length table that point_at_arc searches.
 */
#include "anatomy/geom/Polyline.h"

namespace vocalith {

void arc_lengths(const Polyline& line, std::vector<double>& arc) {
    const std::size_t n = line.size();
    arc.resize(n);
    if (n == 0) return;
    arc[0] = 0.0;
    // Each entry extends the previous one, so the table never decreases for finite vertices.
    for (std::size_t i = 1; i < n; ++i)
        arc[i] = arc[i - 1] + length_of(line.xs[i] - line.xs[i - 1], line.ys[i] - line.ys[i - 1]);
}

} // namespace vocalith
