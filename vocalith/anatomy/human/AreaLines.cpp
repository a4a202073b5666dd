#include "anatomy/human/AreaLines.h"

#include "anatomy/geom/RayPolyline.h"

#include <algorithm>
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

} // namespace

LineRecord measure_line(const Polyline& outer, const Polyline& inner, Point o, Point d, double tmax,
                        LineMode mode, double s, AreaScratch& scratch, const OutlineIndex* outer_index,
                        const OutlineIndex* inner_index) {
    LineRecord rec;
    const std::size_t n = ray_polyline(outer, scratch.hits1, o.x, o.y, d.x, d.y, tmax, outer_index);
    if (n == 0) return rec;
    double to = scratch.hits1[0];
    for (std::size_t i = 1; i < n; ++i) to = std::min(to, scratch.hits1[i]);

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
