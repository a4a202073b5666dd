/*
 * Builds the outlines of a tract shape from articulator values and has them measured into an area
 * function. The constructor fixes what depends on the body alone: the rear wall, hard palate,
 * pivots and storage. Each `compute` then places the tongue centre, jaw and larynx, shapes velum,
 * lips and tongue, and joins these pieces into the walls and closed contours that the sampling
 * reads. The pieces are members refilled in place, so the build steps depend on their order.
 * Search indices and palate projections derive from the finished outlines and must match them.
 * `resample` works from a frame already measured.
 */
#include "anatomy/human/HumanVocalTract.h"

#include "anatomy/geom/CatmullRom.h"
#include "anatomy/human/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vocalith {
namespace {

// Equal to the bit (-0 and 0 differ, a NaN equals itself): what decides whether results made
// from the old values still hold.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    // The data pointer of an empty vector may be null, which memcmp must not be given even for
    // zero bytes.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

constexpr double kDeg = std::numbers::pi / 180.0;

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point mul(Point a, double f) { return {a.x * f, a.y * f}; }
double dist(Point a, Point b) { return length_of(a.x - b.x, a.y - b.y); }

// At t = 0 and t = 1 the weights reduce to exactly one end point, so curves that share an end
// point meet without a gap.
Point cubic(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

Point quadratic(Point p0, Point p1, Point p2, double t) {
    const double u = 1.0 - t;
    const double a = u * u, b = 2.0 * u * t, c = t * t;
    return {a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y};
}

// Both ends are included: 6 steps give 7 points. Code that chains curves therefore starts the next
// one at index 1 to avoid repeating the joint.
void sample_cubic(std::vector<Point>& out, Point p0, Point p1, Point p2, Point p3, int steps) {
    out.clear();
    for (int i = 0; i <= steps; ++i) out.push_back(cubic(p0, p1, p2, p3, static_cast<double>(i) / steps));
}

void sample_quadratic(std::vector<Point>& out, Point p0, Point p1, Point p2, int steps) {
    out.clear();
    for (int i = 0; i <= steps; ++i) out.push_back(quadratic(p0, p1, p2, static_cast<double>(i) / steps));
}

// The point at height y on the segment prev → next (fraction clamped to the segment).
Point at_height(Point prev, Point next, double y) {
    // With prev.y 2, next.y 4 and y 3 the fraction is 0.5. The 1e-9 floor keeps the divisor
    // positive on a level or falling segment, and the clamp then holds the result between the two
    // ends.
    const double f = std::clamp((y - prev.y) / std::max(next.y - prev.y, 1e-9), 0.0, 1.0);
    return {prev.x + f * (next.x - prev.x), prev.y + f * (next.y - prev.y)};
}

std::vector<Point> scaled_curve(std::span<const Point> control, double s, unsigned subdivisions) {
    std::vector<Point> scaled(control.begin(), control.end());
    for (Point& p : scaled) p = mul(p, s);
    return catmull_rom(scaled, subdivisions);
}

} // namespace

HumanVocalTract::HumanVocalTract(const BodyPreset& body)
    : s_(body.scale), k_(body.pharynxScale), r0_(body.tongueRadius), w0_(body.lipWidthMax) {
    // The tables are in unscaled units. Heights written as 7 - n·k stretch with the pharynx scale
    // around height 7, so at k = 0.8 the lowest rear point lies at 0.2; the other heights follow
    // the body scale alone.
    const double s = s_, k = k_;
    const Point rear[] = {{-1.0, 7 - 8.5 * k}, {-1.1, 7 - 5.5 * k}, {-1.2, 7 - 3.4 * k},
                          {-1.3, 7 - 1.4 * k}, {-1.38, 7.5},        {-1.33, 8.9},
                          {-1.05, 10.1},       {-0.45, 10.9},       {0.4, 11.3}};
    const Point palate[] = {{0.93, 9.6},    {1.618, 9.92},  {2.392, 10.18}, {3.166, 10.3},
                            {3.854, 10.25}, {4.456, 10.05}, {4.972, 9.72},  {5.359, 9.36},
                            {5.66, 9.05},   {5.9008, 8.7},  {6.0728, 8.3},  {6.1932, 7.95}};
    rear_wall_ = scaled_curve(rear, s, 4);
    palate_ = scaled_curve(palate, s, 3);
    velum_root_ = {0.93 * s, 9.75 * s};
    jaw_pivot_ = {-2.5 * s, 10.5 * s};
    c0_ = {2.306 * s, (7 - 0.05 * k) * s};
    c1_ = {4.37 * s, (7 - 0.15 * k) * s};
    // Measured to the point that `build_inner_wall` later places with jaw(6.047, 7.75), so
    // dividing a jaw drop by this length gives the angle that lowers that point by about as much.
    jaw_length_ = dist(jaw_pivot_, {6.047 * s, 7.75 * s});

    // Clearing or reassigning a vector keeps its capacity, so these are refilled for each shape
    // without allocating while they stay within kOutlineCapacity.
    for (auto* v : {&velum_, &upper_lip_, &lower_lip_, &root_, &arc_, &blade_, &underside_, &contour_,
                    &contact_points_})
        v->reserve(kOutlineCapacity);
    for (auto* p : {&outer_, &inner_, &palate_contour_, &tongue_outline_}) {
        p->xs.reserve(kOutlineCapacity);
        p->ys.reserve(kOutlineCapacity);
    }
    palate_arc_.reserve(kOutlineCapacity);
    palate_seen_.xs.reserve(kOutlineCapacity);
    palate_seen_.ys.reserve(kOutlineCapacity);
    palate_projections_.reset(kMaxSamples);
    kept_outer_.reserve(kOutlineCapacity);
    for (auto* index : {&outer_index_, &inner_index_, &palate_index_, &tongue_index_})
        index->reserve(kOutlineCapacity);
    fan_directions_ = fan_directions();
}

// Beyond 0.5, forward distances shrink to 86 %: 1.5 becomes 1.36. The two branches agree at 0.5,
// so motion across it has no jump.
double HumanVocalTract::forward(double x) const { return x <= 0.5 ? x : 0.5 + 0.86 * (x - 0.5); }

// Below height 7 the distance down from 7 is scaled by k_: with k_ = 0.8, height 5 becomes 5.4.
// Both branches give 7 at the boundary.
double HumanVocalTract::vertical(double y) const { return y >= 7.0 ? y : 7.0 - (7.0 - y) * k_; }

// Takes unscaled rest coordinates and turns them about the jaw pivot. It reads the sine and cosine
// that `compute` stores, so it must not be used for a shape before those are set.
Point HumanVocalTract::jaw(double x, double y) const {
    const Point d = sub({x * s_, y * s_}, jaw_pivot_);
    return {jaw_pivot_.x + cos_jaw_ * d.x - sin_jaw_ * d.y, jaw_pivot_.y + sin_jaw_ * d.x + cos_jaw_ * d.y};
}

bool HumanVocalTract::compute(const Articulators& a, HumanFrame& frame) {
    const double s = s_, k = k_;
    centre_ = {forward(a[Slot::tbX]) * s, vertical(a[Slot::tbY]) * s};
    // The minus sign swings points in front of the pivot downwards as the jaw value grows. The
    // body scale cancels against jaw_length_, so a value of 1 is about -0.111 rad for every body.
    jaw_angle_ = -std::clamp(a[Slot::jaw], -0.2, 3.0) * s / jaw_length_;
    cos_jaw_ = std::cos(jaw_angle_);
    sin_jaw_ = std::sin(jaw_angle_);

    // The larynx lift moves the glottis and the larynx floor by its full amount, the epiglottis by
    // 0.8 of it and the root point by 0.55, so the tissue above follows only partly.
    const double lift = a[Slot::larynx] * s;
    glottis_y_ = (7 - 7 * k) * s + lift;
    // Height of the tongue centre above that of c1_; the root point follows 0.3 of it and the
    // epiglottis 0.15. The epiglottis also reads root_point_, which has to be set first.
    const double rise = centre_.y - (7 - 0.15 * k) * s;
    root_point_ = {a[Slot::root] * s + 0.45 * (centre_.x - 2.564 * s) + 0.715 * s,
                   (7 - 3.7 * k) * s + 0.3 * rise + 0.55 * lift};
    larynx_floor_ = {0.3 * s, (7 - 4.6 * k) * s + lift};
    epiglottis_ = {0.35 * (root_point_.x - 0.75 * s), (7 - 2.5 * k) * s + 0.15 * rise + 0.8 * lift};

    // The walls are joined from the velum, lip and tongue pieces, so those come first.
    // `build_palate_contour` cuts its stretch out of outer_ by the indices that `build_outer_wall`
    // stores, so it must follow that step.
    build_velum(a);
    build_lips(a);
    build_tongue(a);
    build_outer_wall();
    build_inner_wall();
    build_tongue_outline();
    build_palate_contour();
    outer_index_.build(outer_);
    inner_index_.build(inner_);
    // The index plus one is a vertex count: the kept stretch runs through the last palate vertex,
    // and the upper lip after it is the part cast against afresh.
    kept_outer_.keep_stretch(outer_, palate_end_index_ + 1);
    // The palate moves only with the velum: while it holds still its index and the projections
    // onto it are the ones made before.
    if (!palate_known_ || !same_bits(palate_contour_.xs, palate_seen_.xs) ||
        !same_bits(palate_contour_.ys, palate_seen_.ys)) {
        // The projections and the index both derive from this contour, so they are renewed
        // together with the copy used for comparison. Updating the copy alone would make stale
        // results pass as current on the next call.
        palate_seen_.xs.assign(palate_contour_.xs.begin(), palate_contour_.xs.end());
        palate_seen_.ys.assign(palate_contour_.ys.begin(), palate_contour_.ys.end());
        palate_known_ = true;
        palate_projections_.forget();
        palate_index_.build(palate_contour_);
    }
    tongue_index_.build(tongue_outline_);

    // The geometry borrows members through pointers and spans, so none of those outlines may be
    // refilled until the sampling returns.
    AreaGeometry g;
    g.s = s;
    g.k = k;
    g.lip_width_max = w0_;
    g.glottis_y = glottis_y_;
    g.larynx_length = larynx_length();
    g.c0 = c0_;
    g.c1 = c1_;
    g.tip = tip_;
    g.upper_lip = u_;
    g.lower_lip = b_;
    g.incisor = palate_.back();
    g.outer = &outer_;
    g.inner = &inner_;
    g.palate = &palate_contour_;
    g.palate_arc = palate_arc_;
    g.tongue_outline = &tongue_outline_;
    g.contact_points = contact_points_;
    g.dorsum_arc = arc_;
    g.outer_index = &outer_index_;
    g.inner_index = &inner_index_;
    g.palate_index = &palate_index_;
    g.tongue_index = &tongue_index_;
    g.fan_directions = fan_directions_;
    g.palate_projections = &palate_projections_;
    g.kept_outer = &kept_outer_;

    AreaControls c;
    c.lip_ap = a[Slot::lipAp];
    c.lip_width = a[Slot::lipWidth];
    c.labiodental = a[Slot::labiodental];
    c.lateral = a[Slot::lateral];
    c.velum = a[Slot::velum];
    return sample_area_function(g, c, scratch_, contact_, frame);
}

void HumanVocalTract::build_velum(const Articulators& a) {
    const double s = s_;
    // A velum value of 0.6 gives v = 0.5 and a direction of 217°, halfway between 194° and 240°,
    // which point backwards and increasingly down from the root.
    const double v = std::clamp(a[Slot::velum] / 1.2, 0.0, 1.0);
    const double theta = (194.0 + 46.0 * v) * kDeg;
    const double length = 2.8 * s;
    // Runs from -0.12 to 0.18 and changes sign at v = 0.4, so the centre line bows upwards for a
    // raised velum and downwards for a lowered one. The sine factor leaves both ends in place.
    const double sag = 0.3 * v - 0.12;
    const Point dir{std::cos(theta), std::sin(theta)};
    const Point normal{-dir.y, dir.x};
    velum_.clear();
    for (int i = 0; i <= 10; ++i) {
        const double q = i / 10.0;
        const Point c =
            sub(add(velum_root_, mul(dir, q * length)), {0.0, std::sin(std::numbers::pi * q) * s * sag});
        // The normal points to the mouth side, so velum_ holds the lower surface from root to tip,
        // with an offset tapering from 0.48 to 0.28 times the scale.
        velum_.push_back(add(c, mul(normal, (0.48 - 0.2 * q) * s)));
    }
    // The root of the velum blends into the back of the hard palate.
    const Point p0 = palate_.front();
    // The pull towards the palate's first point fades quadratically over four points: 1, about
    // 0.51, 0.18 and 0.02.
    for (int i = 0; i < 4; ++i) {
        const double u = i / (10.0 * 0.35);
        const double w = (1.0 - u) * (1.0 - u);
        velum_[i] = add(velum_[i], mul(sub(p0, velum_[i]), w));
    }
    // Set directly to remove rounding from the blend, since `build_outer_wall` leaves out the
    // palate's first point and relies on this one instead.
    velum_[0] = p0;
}

void HumanVocalTract::build_lips(const Articulators& a) {
    const double s = s_;
    const double pr = std::clamp(a[Slot::lipProt], -0.2, 1.6) * s;
    const double w = std::clamp(a[Slot::lipWidth], 0.0, 1.0);
    const double b = std::clamp(a[Slot::labiodental], 0.0, 1.0);
    const double ap = a[Slot::lipAp] * s;
    const double level = (7.85 - 0.3 * a[Slot::jaw]) * s;
    const double front = forward(8.15 + 0.12 * (1.0 - w)) * s + 0.95 * pr;
    // The opening is shared 35 % upwards and 65 % downwards, so without the labiodental lift the
    // vertical gap between the lip points equals ap. A negative ap makes them overlap.
    u_ = {front - 0.15 * s, level + 0.35 * ap + 0.35 * b * s};
    b_ = {front - 0.25 * s, level - 0.65 * ap};
    if (b > 0.0) {
        // The lower lip tucks under the upper incisors; the upper lip lifts out of the way.
        const Point e = palate_.back();
        // At b = 1 the lower lip reaches this target, while the upper lip goes 70 % of the way to
        // its own. The -0.1 floor stops a strongly negative opening from lifting the target more
        // than 0.1 above the incisor edge.
        b_ = add(b_, mul(sub({e.x + 0.05 * s, e.y - std::max(ap, -0.1)}, b_), b));
        u_ = add(u_, mul(sub({e.x + 0.55 * s, e.y + 0.45 * s}, u_), 0.7 * b));
    }
    sample_cubic(upper_lip_, {6.3652 * s, 8.35 * s}, {6.3652 * s + 0.3 * s + 0.4 * pr, 8.4 * s},
                 {u_.x - 0.35 * s, u_.y + 0.12 * s}, u_, 6);
    // The lower lip starts from a point that turns with the jaw, whereas the upper lip starts from
    // a fixed one.
    const Point n = jaw(6.1932, 7.45);
    sample_cubic(lower_lip_, n, add(n, {0.25 * s + 0.3 * pr, -0.05 * s}), {b_.x - 0.3 * s, b_.y - 0.12 * s},
                 b_, 6);
}

void HumanVocalTract::build_tongue(const Articulators& a) {
    const double s = s_, k = k_;
    const Point t = centre_;
    const double r = r0_ * s;

    // Root: from the root point up into the tongue circle, meeting it tangentially at 200°.
    const double back = 200.0 * kDeg;
    const Point p3 = add(t, mul({std::cos(back), std::sin(back)}, r));
    const double d = dist(p3, root_point_);
    // The second handle lies along the circle's tangent at p3, so the root runs into the arc
    // without a kink. Handles of about a third of the chord keep the curve even.
    sample_cubic(root_, root_point_, add(root_point_, {0.08 * s, d / 3.0}),
                 add(p3, mul({-std::sin(back), std::cos(back)}, d / 3.0)), p3, 8);

    // Tip, kept clear of the tongue body.
    Point tip{forward(a[Slot::ttX]) * s, vertical(a[Slot::ttY]) * s};
    double reach = dist(tip, t);
    if (reach < 1.05 * r) {
        // The tip moves out along its direction from the centre. With zero reach there is no
        // direction, and a divisor of 1 avoids dividing zero by zero.
        const double div = reach == 0.0 ? 1.0 : reach;
        tip = add(t, mul(sub(tip, t), 1.05 * r / div));
        reach = dist(tip, t);
    }
    tip_ = tip;

    // The arc runs over the top of the tongue to where the line to the tip leaves the circle.
    double end = std::atan2(tip.y - t.y, tip.x - t.x);
    // The angle between the direction to the tip and its tangent point is acos(r / reach): 60°
    // when the tip is two radii away. The guard keeps the ratio below 1, within the domain of
    // acos.
    if (reach > 1.0001 * r) end += std::acos(r / reach);
    // Together the two wraps bring end into the range above -160° up to 200°, so the arc turns
    // clockwise by less than a full circle; an end of -170° becomes 190° and the sweep is 10°, not
    // 370°.
    if (end > back) end -= 2.0 * std::numbers::pi;
    if (end <= -160.0 * kDeg) end += 2.0 * std::numbers::pi;
    arc_.clear();
    // 32 points span 31 steps, so the last lies exactly where the blade begins and the first
    // repeats the end of root_.
    for (int i = 0; i < 32; ++i) {
        const double al = back + i * (end - back) / 31.0;
        arc_.push_back(add(t, mul({std::cos(al), std::sin(al)}, r)));
    }

    const double curl = std::clamp(a[Slot::ttCurl], 0.0, 1.0);
    const Point q = arc_.back();
    const double h = dist(q, tip) / 2.0;
    // Half the chord along the tangent, then raised. A quadratic passes its middle at half the
    // control point's offset, so the blade bulges by 0.09 times the scale without curl and 0.34
    // with full curl.
    const Point control =
        add(add(q, mul({std::sin(end), -std::cos(end)}, h)), {0.0, (0.5 * curl + 0.18) * s});
    sample_quadratic(blade_, q, control, tip, 6);

    const double dorsum = a[Slot::dorsum];
    if (dorsum > 0.0) {
        const double drop = 0.9 * dorsum * s;
        // The floor keeps the division defined when the tip is not in front of the centre;
        // practically no point then falls between 0 and 1.
        const double span = std::max(tip.x - t.x, 1e-6);
        auto lower = [&](Point& p) {
            const double u = (p.x - t.x) / span;
            if (u > 0.0 && u < 1.0) {
                // The weight is zero at the centre and at the tip and peaks where u^0.8 is 0.5, at
                // u of about 0.42, so the hollow lies nearer the centre and the tip stays put.
                const double w = std::sin(std::numbers::pi * std::pow(u, 0.8));
                p.y -= drop * w * w;
            }
        };
        for (Point& p : arc_) lower(p);
        // The first blade point repeats the arc's end but is not lowered with it, so users of
        // blade_ take that joint from arc_ and start at index 1 or later.
        for (std::size_t i = 1; i + 1 < blade_.size(); ++i) lower(blade_[i]);
    }

    sample_quadratic(underside_, tip, {tip.x - 0.3 * s - 0.4 * curl * s, tip.y - 0.6 * s},
                     jaw(4.972, 7 - 0.85 * k), 5);

    // Copied after the dorsum has been lowered, so the inner wall sees the final surface. Indices
    // below root_.size() are root points and the rest are arc points, a split that
    // `build_inner_wall` relies on.
    contour_.assign(root_.begin(), root_.end());
    contour_.insert(contour_.end(), arc_.begin() + 1, arc_.end());
}

void HumanVocalTract::build_outer_wall() {
    const double s = s_;
    outer_.clear();
    // The rear wall is cut a little below the velum tip, and the outline crosses from there to the
    // tip; rear points higher up stay out of the wall.
    const double top = velum_.back().y - 0.3 * s;
    for (std::size_t i = 0; i < rear_wall_.size(); ++i) {
        const Point p = rear_wall_[i];
        if (p.y < top) {
            outer_.push(p);
            continue;
        }
        if (i > 0) outer_.push(at_height(rear_wall_[i - 1], p, top));
        break;
    }
    velum_tip_index_ = outer_.size();
    // velum_ runs from root to tip but the wall runs from larynx to lips, hence the reverse order.
    // It ends on the palate's first point, so the palate continues from index 1.
    for (auto it = velum_.rbegin(); it != velum_.rend(); ++it) outer_.push(*it);
    for (std::size_t i = 1; i < palate_.size(); ++i) outer_.push(palate_[i]);
    palate_end_index_ = outer_.size() - 1;
    for (const Point& p : upper_lip_) outer_.push(p);
}

void HumanVocalTract::build_inner_wall() {
    const double s = s_, k = k_;
    inner_.clear();
    inner_.push(larynx_floor_);
    inner_.push(epiglottis_);

    const double level = epiglottis_.y + 0.05 * s;
    // Stays at the contour's size when no point rises above the level; the wall then goes from the
    // epiglottis straight to the blade.
    std::size_t first = contour_.size();
    for (std::size_t i = 0; i < contour_.size(); ++i) {
        if (contour_[i].y > level) {
            first = i;
            break;
        }
    }
    if (first < contour_.size()) {
        // Adds the crossing at exactly this level, so the wall slides smoothly as the tongue moves
        // instead of jumping from vertex to vertex.
        if (first > 0) inner_.push(at_height(contour_[first - 1], contour_[first], level));
        // On the root curve the wall goes on from that point; on the arc from the point after it.
        const std::size_t from = first < root_.size() ? first : first + 1;
        for (std::size_t i = from; i < contour_.size(); ++i) inner_.push(contour_[i]);
    }
    for (std::size_t i = 1; i < blade_.size(); ++i) inner_.push(blade_[i]);
    for (std::size_t i = 1; i < underside_.size(); ++i) inner_.push(underside_[i]);
    // These points all turn with the jaw: the floor rises to the point jaw_length_ is measured to,
    // then drops to where the lower lip starts.
    inner_.push(jaw(5.402, 7 - 0.75 * k));
    inner_.push(jaw(5.617, 7 - 0.45 * k));
    inner_.push(jaw(5.8492, 7.15));
    inner_.push(jaw(6.047, 7.75));
    inner_.push(jaw(6.1932, 7.45));
    for (const Point& p : lower_lip_) inner_.push(p);
}

void HumanVocalTract::build_tongue_outline() {
    const double k = k_;
    tongue_outline_.clear();
    for (const Point& p : root_) tongue_outline_.push(p);
    for (std::size_t i = 1; i < arc_.size(); ++i) tongue_outline_.push(arc_[i]);
    for (std::size_t i = 1; i < blade_.size(); ++i) tongue_outline_.push(blade_[i]);
    for (std::size_t i = 1; i < underside_.size(); ++i) tongue_outline_.push(underside_[i]);
    tongue_outline_.push(jaw(5.402, 7 - 0.75 * k));
    tongue_outline_.push(jaw(5.617, 7 - 0.45 * k));
    // Repeating the first root point closes the outline, which the area geometry expects of it.
    tongue_outline_.push(root_.front());
}

void HumanVocalTract::build_palate_contour() {
    palate_contour_.clear();
    // Both ends are included, from the velum tip to the last palate vertex. The copy runs in wall
    // order, and the arc lengths are taken from it afterwards.
    for (std::size_t i = velum_tip_index_; i <= palate_end_index_; ++i) palate_contour_.push(outer_.at(i));
    arc_lengths(palate_contour_, palate_arc_);
    // Skips the two blade points nearest the arc. The tip is already the blade's last point, so
    // the underside contributes from index 1 and the tip is listed once.
    contact_points_.assign(blade_.begin() + 2, blade_.end());
    contact_points_.push_back(underside_[1]);
    contact_points_.push_back(underside_[2]);
}

void HumanVocalTract::resample(const HumanFrame& frame, double a, double b, std::size_t n,
                               const Articulators& articulators, std::span<double> areas,
                               std::span<double> open_areas) const {
    const LarynxData larynx{larynx_length(), s_, articulators[Slot::epilarynx],
                            articulators[Slot::ventricular]};
    // The qualifier is needed because the member of the same name hides the free function here.
    vocalith::resample(frame, a, b, n, larynx, areas, open_areas);
}

} // namespace vocalith
