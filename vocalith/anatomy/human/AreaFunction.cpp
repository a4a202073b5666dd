#include "anatomy/human/AreaFunction.h"

#include "anatomy/geom/OutlineDistance.h"
#include "anatomy/geom/SamePoint.h"
#include "anatomy/geom/Smoothstep.h"
#include "anatomy/human/Projection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

namespace vocalith {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

void append_sample(const LineRecord& rec, std::uint8_t kind, std::vector<GridSample>& samples) {
    GridSample gs;
    gs.inner = rec.inner;
    gs.outer = rec.outer;
    gs.mid = {0.5 * (rec.inner.x + rec.outer.x), 0.5 * (rec.inner.y + rec.outer.y)};
    gs.distance = rec.gap;
    gs.kind = kind;
    samples.push_back(gs);
}

double power_law(const AreaLaw& law, double d) { return law.gain * std::pow(d, law.exponent); }

// An outline that was not supplied is measured as one without vertices.
const Polyline& or_empty(const Polyline* p) {
    static const Polyline kEmpty;
    return p ? *p : kEmpty;
}

Point fan_direction(int i) {
    const double a = (180.0 - 144.0 * (i / 30.0)) * kDegToRad;
    return {std::cos(a), std::sin(a)};
}

} // namespace

std::array<Point, kFanLines> fan_directions() {
    std::array<Point, kFanLines> out;
    for (std::size_t i = 0; i < kFanLines; ++i) out[i] = fan_direction(static_cast<int>(i));
    return out;
}

bool sample_area_function(const AreaGeometry& g, const AreaControls& c, AreaScratch& scratch,
                          ContactResults& contact, HumanFrame& frame) {
    auto& samples = frame.samples;
    samples.clear();
    const double s = g.s;
    const Polyline& outer = or_empty(g.outer);
    const Polyline& inner = or_empty(g.inner);

    // Horizontal lines up the pharynx, from just above the larynx tube to the back polar centre.
    const double y0 = g.glottis_y + g.larynx_length + 0.12 * s;
    std::size_t line = 0; // each line's number for the kept outer crossings
    for (int i = 0; i < 12; ++i) {
        const double y = y0 + (i / 12.0) * (g.c0.y - y0);
        const LineRecord rec =
            measure_line(outer, inner, {4.6 * s, y}, {-1.0, 0.0}, 9.0 * s, LineMode::Straight, s, scratch,
                         g.outer_index, g.inner_index, g.kept_outer, line++);
        if (rec.found) append_sample(rec, 1, samples);
    }

    // Fan through the mouth; its centre slides forward over the second half.
    std::size_t branch = SIZE_MAX;
    const bool cached = g.fan_directions.size() == kFanLines;
    for (int i = 0; i <= 30; ++i) {
        const double tau = i / 30.0;
        const double alpha_deg = 180.0 - 144.0 * tau;
        const double u = tau >= 0.45 ? (tau - 0.45) / 0.55 : 0.0;
        const double w = smoothstep(u);
        const Point centre{g.c0.x + (g.c1.x - g.c0.x) * w, g.c0.y + (g.c1.y - g.c0.y) * w};
        const Point dir = cached ? g.fan_directions[static_cast<std::size_t>(i)] : fan_direction(i);
        const LineRecord rec = measure_line(outer, inner, centre, dir, 8.0 * s, LineMode::Fan, s, scratch,
                                            g.outer_index, g.inner_index, g.kept_outer, line++);
        if (!rec.found) continue;
        if (branch == SIZE_MAX && alpha_deg <= 150.0) branch = samples.size();
        append_sample(rec, branch == SIZE_MAX ? 1 : 2, samples);
    }

    // Vertical lines from behind the upper incisors to just behind the lip front.
    const std::size_t incisor = samples.size();
    const double b = std::clamp(c.labiodental, 0.0, 1.0);
    const Point lb = g.lower_lip;
    const double x0 = g.incisor.x + 0.03 * s;
    const double span = std::max(x0 + 0.3 * s, std::min(g.upper_lip.x, lb.x) - 0.04 * s) - x0;
    for (int j = 0; j < 6; ++j) {
        const double xj = x0 + (j / 5.0) * span;
        LineRecord rec = measure_line(outer, inner, {xj, 4.0 * s}, {0.0, 1.0}, 8.0 * s, LineMode::Straight, s,
                                      scratch, g.outer_index, g.inner_index, g.kept_outer, line++);
        if (!rec.found) continue;
        append_sample(rec, 3, samples);
        if (xj > lb.x) {
            // In front of the lower lip the floor follows the lip's slope down; a strongly
            // labiodental lip opens the space below instead.
            GridSample& gs = samples.back();
            const double yb = std::min(lb.y - (4.0 / 3.0) * (xj - lb.x), gs.outer.y);
            const double lambda = smoothstep((xj - lb.x) / (0.1 * s)) * smoothstep((b - 0.7) / 0.3);
            gs.inner = {xj, yb + ((gs.outer.y - 3.5 * s) - yb) * lambda};
            gs.distance = gs.outer.y - gs.inner.y;
            gs.mid = {0.5 * (gs.inner.x + gs.outer.x), 0.5 * (gs.inner.y + gs.outer.y)};
        }
    }

    apply_palate_contact(g, samples, contact);
    apply_lip_aperture(g, c, samples);
    apply_area_laws(g, c, samples);
    apply_spike_limit(samples);
    apply_lateral_passage(g, c, samples);
    const bool ok = summarise_frame(g.larynx_length, branch, incisor, frame);
    frame.port_area = std::max(c.velum, 0.0) * s * s;
    return ok;
}

void apply_palate_contact(const AreaGeometry& g, std::vector<GridSample>& samples, ContactResults& contact) {
    const double s = g.s;
    const Polyline& palate = or_empty(g.palate);
    const Approach blade = closest_approach(palate, g.palate_arc, g.contact_points, g.palate_index);
    const Approach dorsum = closest_approach(palate, g.palate_arc, g.dorsum_arc, g.palate_index);
    contact = {blade.distance, blade.normal, dorsum.distance, dorsum.normal};
    const double m = std::min(blade.distance, dorsum.distance);
    // Pressing into the palate spreads the contact over a wider stretch of it.
    const double blur = (2.0 - smoothstep((m + 0.06 * s) / (0.06 * s))) * 0.1 * s;
    const double total = g.palate_arc.empty() ? 0.0 : g.palate_arc.back();
    const Polyline& tongue = or_empty(g.tongue_outline);

    // Search limits, each with room to spare, that cannot change a result: an outer point more
    // than 0.25·s from the palate gets no weight, a clearance above 0.6·s no correction, and the
    // outer point's own clearance also decides whether the points beside it are looked at.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const bool scaled = s > 0.0;
    const double near_palate = scaled ? 0.3 * s : kInf;
    const double no_effect = scaled ? 0.75 * s : kInf;

    PalateProjections* kept = g.palate_projections;
    const std::size_t kept_count = kept ? std::min(kept->known.size(), samples.size()) : 0;
    for (std::size_t j = 0; j < samples.size(); ++j) {
        GridSample& gs = samples[j];
        Projection pr;
        if (j < kept_count && kept->known[j] && same_point(kept->points[j], gs.outer)) {
            pr = kept->results[j];
        } else {
            pr = project_on(palate, g.palate_arc, gs.outer.x, gs.outer.y, g.palate_index, near_palate);
            if (j < kept_count) {
                kept->points[j] = gs.outer;
                kept->results[j] = pr;
                kept->known[j] = 1;
            }
        }
        const double wq = 1.0 - smoothstep((pr.distance - 0.15 * s) / (0.1 * s));
        if (wq <= 0.0) continue;
        const double decides = scaled ? std::max(no_effect, 0.65 * s + blur + pr.distance) : kInf;
        double e = signed_outline_distance(tongue, gs.outer, g.tongue_index, decides);
        if (e - blur - pr.distance <= 0.6 * s) {
            // A contact just beside the line still closes it.
            for (double f : {-1.0, -0.5, 0.5, 1.0}) {
                const Point p = point_at_arc(palate, g.palate_arc, std::clamp(pr.arc + f * blur, 0.0, total));
                // Only a point nearer than the clearance so far can lower it.
                const double lowers = std::min(no_effect, std::max(e, 0.0));
                e = std::min(e, signed_outline_distance(tongue, p, g.tongue_index, lowers));
            }
        }
        const double wa = (1.0 - smoothstep((e - 0.15 * s) / (0.45 * s))) * wq;
        const double wc = (1.0 - smoothstep((e - 0.45 * s) / (0.15 * s))) * wq;
        if (wa > 0.0 || wc > 0.0) {
            const double ep = std::max(e, 0.0);
            const double capped = gs.distance + wc * (std::min(ep, gs.distance) - gs.distance);
            gs.distance = capped + wa * (ep - capped);
        }
    }
}

void apply_lip_aperture(const AreaGeometry& g, const AreaControls& c, std::vector<GridSample>& samples) {
    const double s = g.s;
    const double b = std::clamp(c.labiodental, 0.0, 1.0);
    const double g2 = smoothstep(2.0 * b);
    // Once the lower lip meets the teeth the aperture no longer limits the gap.
    const double g0 =
        g2 >= 1.0 ? std::numeric_limits<double>::infinity() : c.lip_ap * s + 0.3 * s * g2 / (1.0 - g2);
    const double front = std::min(g.upper_lip.x, g.lower_lip.x);
    for (GridSample& gs : samples) {
        if (gs.kind != 3 || !(gs.mid.x >= g.incisor.x)) continue;
        const double delta = std::max(0.0, front - gs.mid.x);
        gs.distance = std::min(gs.distance, std::max(0.0, delta * delta / (1.2 * s) + g0));
    }
}

void apply_area_laws(const AreaGeometry& g, const AreaControls& c, std::vector<GridSample>& samples) {
    const double s = g.s;
    const double w = std::clamp(c.lip_width, 0.0, 1.0);
    const double lip_width = ((g.lip_width_max - 1.1) * w + 1.1) * s;
    for (GridSample& gs : samples) {
        const double d = gs.distance;
        if (gs.kind == 2) {
            const double om = smoothstep((gs.mid.x - g.tip.x) / (0.4 * s));
            gs.area = (1.0 - om) * power_law(kAreaLaws[1], d) + om * power_law(kAreaLaws[3], d);
        } else if (gs.kind == 3) {
            // The lip opening widens into an ellipse in front of the incisors.
            const double om = std::clamp((gs.mid.x - g.incisor.x) / (0.45 * s), 0.0, 1.0);
            gs.area = (1.0 - om) * power_law(kAreaLaws[2], d) + om * (std::numbers::pi / 4.0) * d * lip_width;
        } else {
            gs.area = power_law(kAreaLaws[0], d);
        }
    }
}

void apply_spike_limit(std::vector<GridSample>& samples) {
    for (std::size_t i = 0; i + 2 < samples.size(); ++i) {
        const double cap = 1.35 * std::max(samples[i].area, samples[i + 2].area);
        samples[i + 1].area = std::min(samples[i + 1].area, cap);
    }
}

void apply_lateral_passage(const AreaGeometry& g, const AreaControls& c, std::vector<GridSample>& samples) {
    if (!(c.lateral > 0.0)) return;
    const double s = g.s;
    const double floor_area = 0.35 * c.lateral * s * s;
    for (GridSample& gs : samples) {
        if (gs.kind < 2) continue;
        if (length_of(gs.mid.x - g.tip.x, gs.mid.y - g.tip.y) < 1.4 * s)
            gs.area = std::max(gs.area, floor_area);
    }
}

bool summarise_frame(double larynx_length, std::size_t branch, std::size_t incisor, HumanFrame& frame) {
    auto& samples = frame.samples;
    const std::size_t n = samples.size();
    if (n == 0) {
        frame.length = frame.incisor_position = frame.branch_position = larynx_length;
        return false;
    }
    samples[0].position = larynx_length;
    for (std::size_t i = 1; i < n; ++i) {
        const Point a = samples[i - 1].mid;
        const Point b = samples[i].mid;
        samples[i].position = samples[i - 1].position + length_of(b.x - a.x, b.y - a.y);
    }
    const double last = samples[n - 1].position;
    frame.length = last;
    frame.incisor_position = incisor < n ? samples[incisor].position : last;
    if (branch < n && branch != 0) {
        frame.branch_position = samples[branch].position;
        return true;
    }
    // Without a branch line the pharynx run ends at the thirteenth sample; a shorter list
    // cannot supply it, so the run ends at the last sample and the frame is flagged.
    constexpr std::size_t kFallbackBranch = 12;
    if (n > kFallbackBranch) {
        frame.branch_position = samples[kFallbackBranch].position;
        return true;
    }
    frame.branch_position = last;
    return false;
}

} // namespace vocalith
