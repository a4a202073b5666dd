#include "anatomy/human/AreaLines.h"

#include "anatomy/geom/RayPolyline.h"
#include "anatomy/geom/SamePoint.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace vocalith {
namespace {

// Distance at which a straight line starts from the far wall when it meets no inner wall.
double straight_inner(const Polyline& inner, const OutlineIndex* index, Point o, Point d, double to, double s,
                      AreaScratch& sc) {
    const double limit = to + 1.5 * s;
    const std::size_t n = ray_polyline(inner, sc.hits1, o.x, o.y, d.x, d.y, limit, index);
    bool any = false;
    double ti = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (sc.hits1[i] < limit && (!any || sc.hits1[i] > ti)) {
            ti = sc.hits1[i];
            any = true;
        }
    }
    return any ? ti : std::max(0.0, to - 3.5 * s);
}

double fan_inner(const Polyline& inner, const OutlineIndex* index, Point o, Point d, double to, double s,
                 AreaScratch& sc) {
    const double limit = to + 1.5 * s;
    std::size_t count = 0;
    for_each_ray_crossing(inner, index, o.x, o.y, d.x, d.y, limit, [&](double t, double den) {
        // Leaving the tongue (its right-hand side) into the air.
        const std::uint8_t exit = den < 0.0 ? 1 : 0;
        // Stable insertion: equal parameters keep their wall order.
        std::size_t k = count;
        while (k > 0 && sc.hits2[k - 1] > t) {
            sc.hits2[k] = sc.hits2[k - 1];
            sc.exits[k] = sc.exits[k - 1];
            --k;
        }
        sc.hits2[k] = t;
        sc.exits[k] = exit;
        ++count;
        return count < AreaScratch::kCapacity;
    });

    const bool starts_inside = count > 0 && sc.exits[0] != 0;
    double t0 = 0.0;
    if (starts_inside) {
        t0 = sc.hits2[0];
    } else {
        // The tongue surface lies behind the origin: look back for it.
        const std::size_t nb = ray_polyline(inner, sc.hits1, o.x, o.y, -d.x, -d.y, 2.5 * s, index);
        if (nb == 0) {
            t0 = -2.5 * s;
        } else {
            double nearest = sc.hits1[0];
            for (std::size_t i = 1; i < nb; ++i) nearest = std::min(nearest, sc.hits1[i]);
            t0 = -nearest;
        }
    }

    // Tongue material between the origin side and the outer wall.
    double material = 0.0;
    std::size_t i = starts_inside ? 1 : 0;
    while (i < count) {
        const double t = sc.hits2[i];
        if (t >= to) break;
        if (sc.exits[i] != 0) {
            ++i;
            continue;
        }
        const double next = i + 1 < count ? sc.hits2[i + 1] : limit;
        material += std::min(next, to) - t;
        i += 2;
    }
    return t0 + material;
}

bool same_bits(const std::vector<double>& a, const double* b, std::size_t n) {
    return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n * sizeof(double)) == 0);
}

// The box around vertices [first, end) of `line` (at least one), as an index's run box is made.
RunBox box_around(const Polyline& line, std::size_t first, std::size_t end) {
    RunBox b;
    b.xmin = b.xmax = line.xs[first];
    b.ymin = b.ymax = line.ys[first];
    for (std::size_t i = first + 1; i < end; ++i) {
        b.xmin = std::min(b.xmin, line.xs[i]);
        b.xmax = std::max(b.xmax, line.xs[i]);
        b.ymin = std::min(b.ymin, line.ys[i]);
        b.ymax = std::max(b.ymax, line.ys[i]);
    }
    b.cx = 0.5 * (b.xmin + b.xmax);
    b.cy = 0.5 * (b.ymin + b.ymax);
    b.hx = 0.5 * (b.xmax - b.xmin);
    b.hy = 0.5 * (b.ymax - b.ymin);
    return b;
}

bool same_value(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Least of the crossings with `outer` as `ray_polyline` would report them. False when none.
bool nearest_plainly(const Polyline& outer, const OutlineIndex* index, Point o, Point d, double tmax,
                     AreaScratch& scratch, double& to) {
    const std::size_t n = ray_polyline(outer, scratch.hits1, o.x, o.y, d.x, d.y, tmax, index);
    if (n == 0) return false;
    to = scratch.hits1[0];
    for (std::size_t i = 1; i < n; ++i) to = std::min(to, scratch.hits1[i]);
    return true;
}

} // namespace

void KeptOuterCrossings::reserve(std::size_t vertices) {
    stretch_.xs.reserve(vertices);
    stretch_.ys.reserve(vertices);
    stretch_index_.reserve(vertices);
}

void KeptOuterCrossings::forget() {
    has_stretch_ = false;
    for (Line& l : lines_) l.known = false;
}

void KeptOuterCrossings::keep_stretch(const Polyline& outer, std::size_t vertices) {
    if (vertices < 2 || vertices > outer.size()) {
        forget();
        return;
    }
    tail_box_ = box_around(outer, vertices - 1, outer.size());
    if (has_stretch_ && same_bits(stretch_.xs, outer.xs.data(), vertices) &&
        same_bits(stretch_.ys, outer.ys.data(), vertices))
        return;
    forget();
    stretch_.xs.assign(outer.xs.begin(), outer.xs.begin() + static_cast<std::ptrdiff_t>(vertices));
    stretch_.ys.assign(outer.ys.begin(), outer.ys.begin() + static_cast<std::ptrdiff_t>(vertices));
    stretch_index_.build(stretch_);
    has_stretch_ = true;
}

bool KeptOuterCrossings::nearest(const Polyline& outer, const OutlineIndex* outer_index, std::size_t line,
                                 Point o, Point d, double tmax, AreaScratch& scratch, double& to) {
    const std::size_t fixed = stretch_.size();
    if (!has_stretch_ || line >= kLines || outer.size() < fixed)
        return nearest_plainly(outer, outer_index, o, d, tmax, scratch, to);
    Line& l = lines_[line];
    if (!(l.known && same_point(l.o, o) && same_point(l.d, d) && same_value(l.tmax, tmax))) {
        l.known = false;
        const std::size_t n =
            ray_polyline(stretch_, scratch.hits1, o.x, o.y, d.x, d.y, tmax, &stretch_index_);
        double least = n > 0 ? scratch.hits1[0] : 0.0;
        for (std::size_t i = 1; i < n; ++i) least = std::min(least, scratch.hits1[i]);
        l = {o, d, tmax, least, n, true};
    }
    // The segments after the stretch: from its last vertex on to the wall's end.
    std::size_t count = l.count;
    double least = l.nearest;
    // Most lines end far behind the lips: one box around the tail shows they cannot reach it.
    const bool reaches_tail = !ray_misses_box(tail_box_, o.x, o.y, d.x, d.y, tmax);
    for (std::size_t j = reaches_tail ? fixed : outer.size(); j < outer.size(); ++j) {
        double t = 0.0, den = 0.0;
        if (!ray_segment(o.x, o.y, d.x, d.y, outer.xs[j - 1], outer.ys[j - 1], outer.xs[j], outer.ys[j], t,
                         den))
            continue;
        if (!(t >= 0.0 && t <= tmax)) continue;
        least = count == 0 ? t : std::min(least, t);
        ++count;
    }
    // The same crossings folded in the same order as the plain cast (stretch, then tail) give the
    // same least value, -0 and 0 included. Past the scratch's room the plain cast stops early and
    // misses the rest, so such a line is cast plainly.
    if (count >= AreaScratch::kCapacity) return nearest_plainly(outer, outer_index, o, d, tmax, scratch, to);
    to = least;
    return count > 0;
}

LineRecord measure_line(const Polyline& outer, const Polyline& inner, Point o, Point d, double tmax,
                        LineMode mode, double s, AreaScratch& scratch, const OutlineIndex* outer_index,
                        const OutlineIndex* inner_index, KeptOuterCrossings* kept, std::size_t line) {
    LineRecord rec;
    double to = 0.0;
    const bool any = kept != nullptr ? kept->nearest(outer, outer_index, line, o, d, tmax, scratch, to)
                                     : nearest_plainly(outer, outer_index, o, d, tmax, scratch, to);
    if (!any) return rec;

    const double ti = mode == LineMode::Straight ? straight_inner(inner, inner_index, o, d, to, s, scratch)
                                                 : fan_inner(inner, inner_index, o, d, to, s, scratch);
    rec.found = true;
    rec.gap = std::max(0.0, to - ti);
    const double tin = std::min(ti, to);
    rec.inner = {o.x + tin * d.x, o.y + tin * d.y};
    rec.outer = {o.x + to * d.x, o.y + to * d.y};
    return rec;
}

} // namespace vocalith
