// The per-sample update of the network: geometry ramps, wall motion, turbulence, branch flows,
// yielding walls, pressures and radiation, in that order.
//
// The bulk of the work runs as whole-array passes without per-element branches, written out two
// lanes wide, or four where the processor has it (WideKernels, one call per pass over every
// stretch it covers); the few segments and branches that need their neighbours or their own rules
// (junctions, ports, orifices, closures) follow in index order, so every sum is formed in the
// same order as a one-segment-at-a-time update would and all paths give identical samples.
#include "airway/network/AirConstants.h"
#include "airway/network/AirwayNetwork.h"
#include "airway/network/WideKernels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vocalith {
namespace {

double sq(double x) { return x * x; }

// std::max / std::min by value (same results, also for NaN), for the scalar tails.
double vmax(double a, double b) { return a < b ? b : a; }
double vmin(double a, double b) { return b < a ? b : a; }

// Finite test that the vectoriser understands (false for inf and NaN).
bool finite(double x) { return std::fabs(x) <= DBL_MAX; }

// Whether a neighbour can take displaced air: open enough now, or about to be.
bool takes_air(double free_area, double open_target) {
    return free_area >= air::kRedistributeArea || open_target >= air::kRedistributeArea;
}

#if defined(__SSE2__)
// Two lanes at a time with the same operations, in the same order, as the scalar code, so both
// paths give identical results. std::max(a, b) is _mm_max_pd(b, a) and std::min(a, b) is
// _mm_min_pd(b, a), also for NaN and signed zeros.
using V = __m128d;
V splat(double x) { return _mm_set1_pd(x); }
V vmax(V a, V b) { return _mm_max_pd(b, a); }
V vmin(V a, V b) { return _mm_min_pd(b, a); }
V select(V mask, V yes, V no) { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); }
V vabs(V x) { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }
V neg(V x) { return _mm_xor_pd(_mm_set1_pd(-0.0), x); }
double lane_sum(V x) { return _mm_cvtsd_f64(x) + _mm_cvtsd_f64(_mm_unpackhi_pd(x, x)); }
#endif

} // namespace

// Ramps the moving segments and recomputes their derived values. Segments inside the range
// that are not moving get the same values again (their steps are zero), so the range is run
// without per-segment tests.
void AirwayNetwork::step_geometry() {
    {
        // This sample's geometry writes every source of its range; only the rest of the last
        // sample's needs clearing.
        const std::size_t end = std::min(source_hi_, source_.size());
        const bool writes = geo_lo_ < geo_hi_;
        const std::size_t cut_lo = writes ? std::min(end, geo_lo_) : end;
        const std::size_t cut_hi = writes ? std::max(source_lo_, geo_hi_) : end;
        double* source = source_.data();
        if (source_lo_ < cut_lo) std::fill(source + source_lo_, source + cut_lo, 0.0);
        if (cut_hi < end) std::fill(source + cut_hi, source + end, 0.0);
        source_lo_ = source_hi_ = 0;
    }
    if (clear_moving_) {
        for (std::size_t i = geo_lo_; i < geo_hi_; ++i)
            if (area_step_[i] == 0.0 && open_step_[i] == 0.0 && length_step_[i] == 0.0) moving_[i] = 0;
    }
    const std::size_t lo = geo_lo_, hi = geo_hi_;
    touch_lo_ = lo;
    touch_hi_ = hi;
    if (lo < hi) {
        double* __restrict area = area_.data();
        double* __restrict open = open_.data();
        double* __restrict length = length_.data();
        const double* __restrict area_step = area_step_.data();
        const double* __restrict open_step = open_step_.data();
        const double* __restrict length_step = length_step_.data();
        double* __restrict inv_area = inv_area_.data();
        double* __restrict inv_open = inv_open_.data();
        double* __restrict len_over_area = len_over_area_.data();
        double* __restrict friction = friction_.data();
        double* __restrict volume = volume_.data();
        double* __restrict prev_volume = prev_volume_.data();
        double* __restrict dt_over_c = dt_over_c_.data();
        double* __restrict wall_flow = wall_flow_.data();
        double* __restrict closed = seg_closed_.data();
        double* __restrict q_out = volume_flow_.data();
        double* __restrict free_before = previous_free_.data();
        double* __restrict source = source_.data();
        const double* __restrict perimeter = perimeter_term_.data();
        const double* __restrict loss = loss_.data();
        const double min_len = min_length_, root_floor = root_floor_, root_volume = root_volume_;
        // With a geometry stride the volume change of n samples is spread over them: the
        // sources written here stay in place until the next geometry sample.
        const double dt = dt_, sr = stride_ > 1 ? sr_ / static_cast<double>(stride_) : sr_;
        double closed_before = 0.0, closed_after = 0.0, shared = 0.0;
        std::size_t i = lo;
        if (wide_) {
            const wide::GeometryArrays g{
                area,       open,          length,      area_step, open_step,   length_step, inv_area,
                inv_open,   len_over_area, friction,    volume,    prev_volume, dt_over_c,   wall_flow,
                closed,     q_out,         free_before, source,    perimeter,   loss,        min_len,
                root_floor, root_volume,   dt,          sr};
            wide::GeometryCounts counts;
            i = wide::geometry(g, i, hi, counts);
            closed_before = counts.closed_before;
            closed_after = counts.closed_after;
            shared = counts.shared;
        }
#if defined(__SSE2__)
        {
            const V zero = _mm_setzero_pd(), one = splat(1.0);
            const V inverse_floor = splat(air::kInverseFloor), volume_floor = splat(air::kMinVolumeArea);
            const V closure = splat(air::kClosureArea), redistribute = splat(air::kRedistributeArea);
            const V vmin_len = splat(min_len), vroot_floor = splat(root_floor),
                    vroot_volume = splat(root_volume);
            const V vdt = splat(dt), vsr = splat(sr), stiffness = splat(air::kStiffness);
            V c_before = zero, c_after = zero, n_shared = zero;
            for (; i + 2 <= hi; i += 2) {
                const V ar = _mm_loadu_pd(area + i), op = _mm_loadu_pd(open + i);
                _mm_storeu_pd(free_before + i, vmin(op, ar));
                c_before = _mm_add_pd(c_before, _mm_loadu_pd(closed + i));
                const V a = vmax(zero, _mm_add_pd(ar, _mm_loadu_pd(area_step + i)));
                const V o = vmin(a, vmax(zero, _mm_add_pd(op, _mm_loadu_pd(open_step + i))));
                const V len =
                    vmax(vmin_len, _mm_add_pd(_mm_loadu_pd(length + i), _mm_loadu_pd(length_step + i)));
                _mm_storeu_pd(area + i, a);
                _mm_storeu_pd(open + i, o);
                _mm_storeu_pd(length + i, len);
                const V ia = _mm_div_pd(one, vmax(a, inverse_floor));
                _mm_storeu_pd(inv_area + i, ia);
                _mm_storeu_pd(inv_open + i, _mm_div_pd(one, vmax(o, inverse_floor)));
                const V root = _mm_sqrt_pd(a);
                const V root_a = select(_mm_cmpge_pd(a, inverse_floor), root, vroot_floor);
                _mm_storeu_pd(len_over_area + i, _mm_mul_pd(len, ia));
                const V pt = _mm_loadu_pd(perimeter + i);
                const V fr =
                    _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(pt, len), root_a), _mm_mul_pd(ia, ia)),
                               _mm_loadu_pd(loss + i));
                _mm_storeu_pd(friction + i, fr);
                const V vol = _mm_mul_pd(vmax(a, volume_floor), len);
                _mm_storeu_pd(volume + i, vol);
                _mm_storeu_pd(dt_over_c + i, _mm_div_pd(vdt, _mm_div_pd(vol, stiffness)));
                const V wall_root = select(_mm_cmpge_pd(a, volume_floor), root, vroot_volume);
                _mm_storeu_pd(wall_flow + i, _mm_mul_pd(_mm_mul_pd(wall_root, pt), len));
                const V c = _mm_and_pd(_mm_or_pd(_mm_cmplt_pd(a, closure), _mm_cmplt_pd(o, closure)), one);
                _mm_storeu_pd(closed + i, c);
                c_after = _mm_add_pd(c_after, c);
                const V q = _mm_mul_pd(neg(_mm_sub_pd(vol, _mm_loadu_pd(prev_volume + i))), vsr);
                _mm_storeu_pd(prev_volume + i, vol);
                _mm_storeu_pd(q_out + i, q);
                _mm_storeu_pd(source + i, _mm_add_pd(zero, q));
                const V share = _mm_and_pd(_mm_cmpneq_pd(q, zero), _mm_cmplt_pd(vmin(o, a), redistribute));
                n_shared = _mm_add_pd(n_shared, _mm_and_pd(share, one));
            }
            // Counts of whole numbers: exact in any order.
            closed_before += lane_sum(c_before);
            closed_after += lane_sum(c_after);
            shared += lane_sum(n_shared);
        }
#endif
        for (; i < hi; ++i) {
            free_before[i] = vmin(open[i], area[i]);
            closed_before += closed[i];
            const double a = vmax(0.0, area[i] + area_step[i]);
            const double o = vmin(a, vmax(0.0, open[i] + open_step[i]));
            const double len = vmax(min_len, length[i] + length_step[i]);
            area[i] = a;
            open[i] = o;
            length[i] = len;
            // The same floor keeps a closed segment's inertance and friction finite.
            const double af = vmax(a, air::kInverseFloor);
            const double ia = 1.0 / af;
            inv_area[i] = ia;
            inv_open[i] = 1.0 / vmax(o, air::kInverseFloor);
            const double root = std::sqrt(a);
            const double root_a = a >= air::kInverseFloor ? root : root_floor;
            len_over_area[i] = len * ia;
            friction[i] = perimeter[i] * len * root_a * (ia * ia) * loss[i];
            const double vol = vmax(a, air::kMinVolumeArea) * len;
            volume[i] = vol;
            dt_over_c[i] = dt / (vol / air::kStiffness);
            const double wall_root = a >= air::kMinVolumeArea ? root : root_volume;
            wall_flow[i] = wall_root * perimeter[i] * len;
            // `|` rather than `||`: both tests always run, so the loop has no branches.
            const double c = ((a < air::kClosureArea) | (o < air::kClosureArea)) ? 1.0 : 0.0;
            closed[i] = c;
            closed_after += c;
            // A changing volume pushes air out of (or draws it into) the segment.
            const double q = -(vol - prev_volume[i]) * sr;
            prev_volume[i] = vol;
            q_out[i] = q;
            source[i] = 0.0 + q;
            shared += ((q != 0.0) & (vmin(o, a) < air::kRedistributeArea)) ? 1.0 : 0.0;
        }
        closed_count_ =
            static_cast<std::size_t>(static_cast<double>(closed_count_) + closed_after - closed_before);
        source_lo_ = lo;
        source_hi_ = hi;
        if (shared > 0.0) {
            redistribute_sources();
            // Neighbours anywhere may have taken a share.
            source_lo_ = 0;
            source_hi_ = source_.size();
        }
    }
    if (clear_moving_) {
        find_geometry_range();
        clear_moving_ = false;
    }
}

// A nearly closed segment cannot hold the displaced air; its open neighbours take most. Runs in
// segment order and sees each neighbour as it was at that point of a segment-by-segment update.
void AirwayNetwork::redistribute_sources() {
    const std::size_t lo = touch_lo_, hi = touch_hi_;
    for (std::size_t i = lo; i < hi; ++i) source_[i] = 0.0;
    auto free_area = [&](std::size_t n, std::size_t i) {
        if (n > i && n >= lo && n < hi) return previous_free_[n];
        return std::min(area_[n], open_[n]);
    };
    for (std::size_t i = lo; i < hi; ++i) {
        const double q = volume_flow_[i];
        if (q == 0.0) continue;
        const double w0 = std::min(open_[i], area_[i]);
        if (w0 >= air::kRedistributeArea) {
            source_[i] += q;
            continue;
        }
        const double x = w0 / air::kRedistributeArea;
        const double f = (3.0 - 2.0 * x) * x * x;
        source_[i] += f * q;
        const auto nbs = neighbours(i);
        std::size_t open_count = 0;
        for (std::size_t n : nbs)
            if (takes_air(free_area(n, i), open_target_[n])) ++open_count;
        if (open_count == 0) continue;
        const double share = (1.0 - f) * q / static_cast<double>(open_count);
        for (std::size_t n : nbs)
            if (takes_air(free_area(n, i), open_target_[n])) source_[n] += share;
    }
}

// Wall-motion filters and yielding walls in one pass. Both read only the pressures of the
// previous sample and this sample's geometry, so they run before the branches; the wall flow is
// kept and leaves the net inflow in the pressure pass, after the branch sums, as before.
void AirwayNetwork::step_walls_and_filters() {
    bool nan = false;
    const Spans& kept = spans(wall_spans_, skip_mask_, false);
    if (wide_)
        wide::walls_over(wide::WallArrays{source_.data(), filter1_.data(), filter2_.data(), inflow_.data(),
                                          v_.data(), x_.data(), p_.data(), wall_keep_.data(),
                                          stiffness_.data(), wall_inv_.data(), wall_flow_.data(),
                                          wall_radiation_.data(), wall_q_.data(), wall_radiated_.data(),
                                          wall_g_, dt_, &nan},
                         kept.at.data(), kept.count);
    else
        for (std::size_t j = 0; j < kept.count; ++j) walls_range(kept.at[j].lo, kept.at[j].hi, nan);
    // Summed in segment order, as a segment-by-segment update sums them. Outside the span of
    // radiating walls every term is a zero (adding it changes nothing) or, from an overflowed
    // wall, NaN, which must still poison the total. A skipped tube's terms are zeros kept from
    // before.
    const double* __restrict rad = wall_radiated_.data();
    double total = 0.0;
    for (std::size_t k = rad_lo_; k < rad_hi_; ++k) total += rad[k];
    if (nan) total = std::numeric_limits<double>::quiet_NaN();
    total_ = total;
}

void AirwayNetwork::walls_range(std::size_t lo, std::size_t ns, bool& nan) {
    const double* __restrict source = source_.data();
    double* __restrict f1 = filter1_.data();
    double* __restrict f2 = filter2_.data();
    double* __restrict inflow = inflow_.data();
    double* __restrict v = v_.data();
    double* __restrict x = x_.data();
    const double* __restrict p = p_.data();
    const double* __restrict keep = wall_keep_.data();
    const double* __restrict stiff = stiffness_.data();
    const double* __restrict inv = wall_inv_.data();
    const double* __restrict flow = wall_flow_.data();
    const double* __restrict weight = wall_radiation_.data();
    double* __restrict qw_out = wall_q_.data();
    double* __restrict rad = wall_radiated_.data();
    const double g = wall_g_, dt = dt_;
    std::size_t i = lo;
#if defined(__SSE2__)
    {
        const V zero = _mm_setzero_pd(), vg = splat(g), vdt = splat(dt);
        V bad = zero;
        for (; i + 2 <= ns; i += 2) {
            const V a1 = _mm_loadu_pd(f1 + i), a2 = _mm_loadu_pd(f2 + i);
            const V a = _mm_add_pd(a1, _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(source + i), a1), vg));
            const V b = _mm_add_pd(a2, _mm_mul_pd(_mm_sub_pd(a, a2), vg));
            _mm_storeu_pd(f1 + i, a);
            _mm_storeu_pd(f2 + i, b);
            _mm_storeu_pd(inflow + i, _mm_add_pd(zero, b));
            const V xi = _mm_loadu_pd(x + i);
            const V vn =
                _mm_mul_pd(_mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(keep + i), _mm_loadu_pd(v + i)),
                                                 _mm_loadu_pd(p + i)),
                                      _mm_mul_pd(_mm_loadu_pd(stiff + i), xi)),
                           _mm_loadu_pd(inv + i));
            _mm_storeu_pd(v + i, vn);
            _mm_storeu_pd(x + i, _mm_add_pd(xi, _mm_mul_pd(vdt, vn)));
            const V qw = _mm_mul_pd(vn, _mm_loadu_pd(flow + i));
            _mm_storeu_pd(qw_out + i, qw);
            const V r = _mm_mul_pd(qw, _mm_loadu_pd(weight + i));
            _mm_storeu_pd(rad + i, r);
            bad = _mm_or_pd(bad, _mm_cmpunord_pd(r, r));
        }
        nan |= _mm_movemask_pd(bad) != 0;
    }
#endif
    for (; i < ns; ++i) {
        const double a = f1[i] + (source[i] - f1[i]) * g;
        const double b = f2[i] + (a - f2[i]) * g;
        f1[i] = a;
        f2[i] = b;
        inflow[i] = 0.0 + b;
        // A rigid segment has zero coefficients and stays at rest.
        const double vn = (keep[i] * v[i] + p[i] - stiff[i] * x[i]) * inv[i];
        v[i] = vn;
        x[i] += dt * vn;
        const double qw = vn * flow[i];
        qw_out[i] = qw;
        rad[i] = qw * weight[i];
        nan |= rad[i] != rad[i];
    }
}

void AirwayNetwork::step_noise() {
    if (noise_written_all_)
        std::fill(noise_.begin(), noise_.end(), 0.0);
    else
        for (std::size_t j = 0; j < noise_written_count_; ++j) noise_[noise_written_[j]] = 0.0;
    noise_written_count_ = 0;
    noise_written_all_ = false;
    auto written = [&](std::size_t k) {
        if (noise_written_count_ < noise_written_.size())
            noise_written_[noise_written_count_++] = k;
        else
            noise_written_all_ = true;
    };
    for (NoiseSource& n : active_noise_) {
        const double u = u_[n.branch];
        const double h = n.amplitude(br_open_[n.branch], u, sr_);
        // The generator and filters run even for a silent source so that the noise sequence
        // does not depend on the flow history.
        const double white = (2.0 * rng_.uniform() - 1.0) * air::kWhiteScale;
        const double y = n.filter(white);
        n.last_amplitude = h;
        const double e = h * y;
        if (h == 0.0 || !std::isfinite(e)) continue; // an absurd gain must not overflow the drive
        if (u >= 0.0) {
            noise_[n.forward] += e;
            written(n.forward);
        } else {
            noise_[n.backward] -= e;
            written(n.backward);
        }
    }
}

// Coefficients of a single branch (an orifice or a link between tubes).
void AirwayNetwork::update_branch(std::size_t k, double w) {
    const std::size_t a = branch_a_[k], z = branch_b_[k];
    coeff_valid_[k] = 1;
    coeff_area_[k] = w;
    double l = 0.0, r = 0.0;
    bool closed;
    if (branch_orifice_[k]) {
        closed = w < air::kClosureArea;
        if (!closed) {
            const PortSpec& p = spec_[k];
            OrificeTerms& t = orifice_terms_[k];
            // The terms of the orifice alone change only with its area (the velum holds it for
            // whole blocks while the tract around it moves).
            if (t.area != w) {
                t.area = w;
                t.inertance = air::kDensity * p.depth / w;
                if (p.slit_length > 0.0)
                    t.resistance = air::kSlitViscous * p.depth * sq(p.slit_length) / (w * w * w);
                else
                    t.resistance = 2.0 * std::sqrt(air::kPi * w) * p.depth * k_f_ / (w * w);
                t.resistance += p.resistance;
                t.inv_area = 1.0 / w;
                t.bernoulli = p.bernoulli * air::kHalfDensity / (w * w);
            }
            l = t.inertance;
            if (p.with_segments) l += air::kHalfDensity * (len_over_area_[a] + len_over_area_[z]);
            r = t.resistance;
            const double inv_w = t.inv_area;
            const double bern = t.bernoulli;
            k_fwd_[k] = p.expansion * air::kHalfDensity * sq(std::max(0.0, inv_w - inv_area_[z])) + bern;
            k_bwd_[k] = p.expansion * air::kHalfDensity * sq(std::max(0.0, inv_w - inv_area_[a])) + bern;
        }
    } else {
        br_open_[k] = std::min(open_[a], open_[z]);
        closed = std::min(area_[a], area_[z]) < air::kClosureArea || br_open_[k] < air::kClosureArea;
        if (!closed) {
            l = air::kHalfDensity * (len_over_area_[a] + len_over_area_[z]);
            r = k_f_ / 2.0 * (friction_[a] + friction_[z]);
            const double x = air::kHalfDensity * sq(std::max(0.0, inv_open_[a] - inv_area_[z]));
            const double y = air::kHalfDensity * sq(std::max(0.0, inv_open_[z] - inv_area_[a]));
            k_fwd_[k] = x + 0.1 * y;
            k_bwd_[k] = y + 0.1 * x;
        }
    }
    br_closed_[k] = closed ? 1.0 : 0.0;
    if (closed) return;
    l_[k] = l;
    o_[k] = r + sr_ * l;
}

// Coefficients of the run's branches lo … hi − 1 (indices within the run). A closed branch keeps
// its last coefficients; nothing reads them until it opens again, which recomputes them.
void AirwayNetwork::update_run_coefficients(const BranchChunk& c, std::size_t lo, std::size_t hi) {
    const std::size_t s0 = c.first_segment, b0 = c.first_branch;
    const double* __restrict area = area_.data() + s0;
    const double* __restrict open = open_.data() + s0;
    const double* __restrict inv_area = inv_area_.data() + s0;
    const double* __restrict inv_open = inv_open_.data() + s0;
    const double* __restrict loa = len_over_area_.data() + s0;
    const double* __restrict fr = friction_.data() + s0;
    double* __restrict bopen = br_open_.data() + b0;
    double* __restrict bclosed = br_closed_.data() + b0;
    double* __restrict l_out = l_.data() + b0;
    double* __restrict o_out = o_.data() + b0;
    double* __restrict kf_out = k_fwd_.data() + b0;
    double* __restrict kb_out = k_bwd_.data() + b0;
    const double half_kf = k_f_ / 2.0, sr = sr_;
    std::size_t j = lo;
#if defined(__SSE2__)
    {
        const V zero = _mm_setzero_pd(), one = splat(1.0), closure = splat(air::kClosureArea);
        const V half_density = splat(air::kHalfDensity), vhalf_kf = splat(half_kf), vsr = splat(sr);
        const V tenth = splat(0.1);
        for (; j + 2 <= hi; j += 2) {
            const V open0 = _mm_loadu_pd(open + j), open1 = _mm_loadu_pd(open + j + 1);
            const V op = vmin(open0, open1);
            _mm_storeu_pd(bopen + j, op);
            const V shut =
                _mm_or_pd(_mm_cmplt_pd(vmin(_mm_loadu_pd(area + j), _mm_loadu_pd(area + j + 1)), closure),
                          _mm_cmplt_pd(op, closure));
            _mm_storeu_pd(bclosed + j, _mm_and_pd(shut, one));
            const V l =
                _mm_mul_pd(half_density, _mm_add_pd(_mm_loadu_pd(loa + j), _mm_loadu_pd(loa + j + 1)));
            const V r = _mm_mul_pd(vhalf_kf, _mm_add_pd(_mm_loadu_pd(fr + j), _mm_loadu_pd(fr + j + 1)));
            const V dx = vmax(zero, _mm_sub_pd(_mm_loadu_pd(inv_open + j), _mm_loadu_pd(inv_area + j + 1)));
            const V dy = vmax(zero, _mm_sub_pd(_mm_loadu_pd(inv_open + j + 1), _mm_loadu_pd(inv_area + j)));
            const V x = _mm_mul_pd(half_density, _mm_mul_pd(dx, dx));
            const V y = _mm_mul_pd(half_density, _mm_mul_pd(dy, dy));
            _mm_storeu_pd(l_out + j, select(shut, _mm_loadu_pd(l_out + j), l));
            _mm_storeu_pd(o_out + j,
                          select(shut, _mm_loadu_pd(o_out + j), _mm_add_pd(r, _mm_mul_pd(vsr, l))));
            _mm_storeu_pd(kf_out + j,
                          select(shut, _mm_loadu_pd(kf_out + j), _mm_add_pd(x, _mm_mul_pd(tenth, y))));
            _mm_storeu_pd(kb_out + j,
                          select(shut, _mm_loadu_pd(kb_out + j), _mm_add_pd(y, _mm_mul_pd(tenth, x))));
        }
    }
#endif
    for (; j < hi; ++j) {
        const double op = vmin(open[j], open[j + 1]);
        bopen[j] = op;
        const bool closed = (vmin(area[j], area[j + 1]) < air::kClosureArea) | (op < air::kClosureArea);
        bclosed[j] = closed ? 1.0 : 0.0;
        const double l = air::kHalfDensity * (loa[j] + loa[j + 1]);
        const double r = half_kf * (fr[j] + fr[j + 1]);
        const double x = air::kHalfDensity * sq(vmax(0.0, inv_open[j] - inv_area[j + 1]));
        const double y = air::kHalfDensity * sq(vmax(0.0, inv_open[j + 1] - inv_area[j]));
        const double l_old = l_out[j], o_old = o_out[j], kf_old = kf_out[j], kb_old = kb_out[j];
        const double o_new = r + sr * l, kf_new = x + 0.1 * y, kb_new = y + 0.1 * x;
        l_out[j] = closed ? l_old : l;
        o_out[j] = closed ? o_old : o_new;
        kf_out[j] = closed ? kf_old : kf_new;
        kb_out[j] = closed ? kb_old : kb_new;
    }
}

// Flows of branches k0 … k1 − 1 from last sample's pressures; pa_base[j] and pb_base[j] are the
// end pressures of branch k0 + j.
void AirwayNetwork::solve_flows(std::size_t k0, std::size_t k1, const double* pa_base,
                                const double* pb_base) {
    double* __restrict u = u_.data();
    double* __restrict flux = flux_.data();
    double* __restrict prev_l = prev_l_.data();
    const double* __restrict l = l_.data();
    const double* __restrict o = o_.data();
    const double* __restrict kf = k_fwd_.data();
    const double* __restrict kb = k_bwd_.data();
    const double* __restrict pa = pa_base;
    const double* __restrict pb = pb_base;
    const double* __restrict noise = noise_.data();
    const double* __restrict closed = br_closed_.data();
    const double sr = sr_;
    std::size_t k = k0;
#if defined(__SSE2__)
    {
        const V zero = _mm_setzero_pd(), two = splat(2.0), four = splat(4.0), vsr = splat(sr);
        const V largest = splat(DBL_MAX);
        for (; k + 2 <= k1; k += 2) {
            const V uk = _mm_loadu_pd(u + k), lk = _mm_loadu_pd(l + k), pl = _mm_loadu_pd(prev_l + k);
            const V phi = select(_mm_cmplt_pd(lk, pl), _mm_mul_pd(uk, lk), _mm_loadu_pd(flux + k));
            const V w = _mm_add_pd(_mm_sub_pd(_mm_add_pd(_mm_mul_pd(phi, vsr), _mm_loadu_pd(pa + (k - k0))),
                                              _mm_loadu_pd(pb + (k - k0))),
                                   _mm_loadu_pd(noise + k));
            const V kd = select(_mm_cmpge_pd(w, zero), _mm_loadu_pd(kf + k), _mm_loadu_pd(kb + k));
            const V ok = _mm_loadu_pd(o + k);
            const V root =
                _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(ok, ok), _mm_mul_pd(_mm_mul_pd(four, kd), vabs(w))));
            V un = _mm_div_pd(_mm_mul_pd(two, w), _mm_add_pd(ok, root));
            un = _mm_and_pd(_mm_cmple_pd(vabs(un), largest), un);
            const V shut = _mm_cmpneq_pd(_mm_loadu_pd(closed + k), zero);
            _mm_storeu_pd(u + k, _mm_andnot_pd(shut, un));
            _mm_storeu_pd(flux + k, _mm_andnot_pd(shut, _mm_mul_pd(lk, un)));
            _mm_storeu_pd(prev_l + k, select(shut, pl, lk));
        }
    }
#endif
    for (; k < k1; ++k) {
        // A shrinking inertance keeps the flow; otherwise the stored flux (momentum) carries
        // over.
        // Both candidates are computed so the selection needs no branch.
        const double uk = u[k], lk = l[k], pl = prev_l[k], fk = flux[k];
        const double kept = uk * lk;
        const double phi = lk < pl ? kept : fk;
        const double w = phi * sr + pa[k - k0] - pb[k - k0] + noise[k];
        // Positive root of K·u² + O·u − W = 0, K by flow direction, in the form that avoids
        // cancellation; with K = 0 it is exactly W/O since √(O²) = O.
        const double kfk = kf[k], kbk = kb[k];
        const double kd = w >= 0.0 ? kfk : kbk;
        const double ok = o[k];
        double un = 2.0 * w / (ok + std::sqrt(ok * ok + 4.0 * kd * std::fabs(w)));
        // A path without impedance or a non-finite drive must not poison the network.
        un = finite(un) ? un : 0.0;
        const bool shut = closed[k] != 0.0;
        u[k] = shut ? 0.0 : un;
        const double momentum = lk * un;
        flux[k] = shut ? 0.0 : momentum;
        prev_l[k] = shut ? pl : lk;
    }
}

void AirwayNetwork::step_branches() {
    const std::size_t glo = touch_lo_, ghi = touch_hi_;
    auto touched = [&](std::size_t s) { return s >= glo && s < ghi; };
    double* __restrict inflow = inflow_.data();
    const double* __restrict u = u_.data();
    // Coefficients where the geometry or an orifice area changed. Each branch's depend on its
    // own two segments and its own orifice only, so they are all made before any flow.
    if (glo < ghi) {
        std::size_t count = 0;
        for (const BranchChunk& c : runs_) {
            // Branch k + j joins segments s0 + j and s0 + j + 1.
            const std::size_t s0 = c.first_segment, m = c.count;
            const std::size_t lo = glo > s0 + 1 ? glo - s0 - 1 : 0;
            const std::size_t hi = std::min(m, ghi > s0 ? ghi - s0 : 0);
            if (lo >= hi) continue;
            if (wide_)
                touched_runs_[count++] = wide::RunRange{s0, c.first_branch, lo, hi};
            else
                update_run_coefficients(c, lo, hi);
        }
        if (count > 0)
            wide::run_coefficients_over(
                wide::RunArrays{area_.data(), open_.data(), inv_area_.data(), inv_open_.data(),
                                len_over_area_.data(), friction_.data(), br_open_.data(), br_closed_.data(),
                                l_.data(), o_.data(), k_fwd_.data(), k_bwd_.data(), k_f_ / 2.0, sr_},
                touched_runs_.data(), count);
    }
    for (const BranchChunk& c : singles_) {
        const std::size_t k = c.first_branch;
        if (c.orifice) {
            const double w = std::max(0.0, orifice_area_[k] + orifice_step_[k]);
            orifice_area_[k] = w;
            br_open_[k] = w;
            if (!coeff_valid_[k] || w != coeff_area_[k] || touched(c.a) || touched(c.z)) update_branch(k, w);
        } else if (!coeff_valid_[k] || touched(c.a) || touched(c.z)) {
            update_branch(k, 0.0);
        }
    }
    // Every flow in one pass, from last sample's pressures at both ends (copied run by run: a
    // run's ends are consecutive segments). A skipped tube's junctions keep end pressures of +0.
    const KeptRuns& kept_runs = runs_kept();
    {
        const double* __restrict p = p_.data();
        double* __restrict pa = end_a_.data();
        double* __restrict pb = end_b_.data();
        if (wide_) {
            wide::copy_ends_over(p, pa, pb, kept_runs.runs.data(), kept_runs.count);
        } else {
            for (std::size_t j = 0; j < kept_runs.count; ++j) {
                const wide::RunRange& r = kept_runs.runs[j];
                std::copy_n(p + r.first_segment, r.hi, pa + r.first_branch);
                std::copy_n(p + r.first_segment + 1, r.hi, pb + r.first_branch);
            }
        }
        for (const BranchChunk& c : singles_) {
            pa[c.first_branch] = p[c.a];
            pb[c.first_branch] = p[c.z];
        }
        const Spans& kept = spans(flow_spans_, skip_mask_, true);
        if (wide_) {
            wide::flows_over(wide::FlowArrays{u_.data(), flux_.data(), prev_l_.data(), l_.data(), o_.data(),
                                              k_fwd_.data(), k_bwd_.data(), pa, pb, noise_.data(),
                                              br_closed_.data(), 0, sr_},
                             kept.at.data(), kept.count);
        } else {
            for (std::size_t j = 0; j < kept.count; ++j) {
                const std::size_t lo = kept.at[j].lo;
                solve_flows(lo, kept.at[j].hi, pa + lo, pb + lo);
            }
        }
    }
    // The flows' sums into the segments, in branch order as a branch-by-branch update forms them
    // (with every run before every single branch, the runs first in one pass).
    const double* __restrict closed = br_closed_.data();
    if (wide_ && runs_lead_) {
        wide::run_inflows_over(inflow, u, kept_runs.runs.data(), kept_runs.count);
        for (const BranchChunk& c : singles_) {
            const std::size_t k = c.first_branch;
            if (closed[k] != 0.0) continue;
            inflow[c.a] -= u[k];
            inflow[c.z] += u[k];
        }
    } else {
        for (const BranchChunk& c : chunks_) {
            const std::size_t k = c.first_branch;
            if (!c.run) {
                if (closed[k] != 0.0) continue;
                inflow[c.a] -= u[k];
                inflow[c.z] += u[k];
                continue;
            }
            if (skipped(c)) continue;
            const std::size_t m = c.count;
            const double* __restrict ur = u + k;
            double* __restrict in = inflow + c.first_segment;
            in[0] -= ur[0];
#if defined(__clang__)
#pragma clang loop vectorize(assume_safety)
#else
#pragma GCC ivdep
#endif
            for (std::size_t j = 1; j < m; ++j) in[j] = (in[j] + ur[j - 1]) - ur[j];
            in[m] += ur[m - 1];
        }
    }
    if (skip_mask_ != 0) wake_tubes_reached_by_flow();
    // Only junction segments read these sums, each formed in branch order.
    double* __restrict sum = sum_inv_l_.data();
    const double* __restrict l = l_.data();
    for (std::size_t s : junction_segments_) sum[s] = 0.0;
    for (const BranchChunk& c : junction_ends_) {
        const std::size_t k = c.first_branch;
        if (closed[k] != 0.0 || !(l[k] > 0.0)) continue;
        sum[c.a] += 1.0 / l[k];
    }
}

// Open port: radiation through a resistance in parallel with an inertance, trapezoidal update.
// Returns the new pressure. The radiation load depends on the port's area alone, which holds
// still between the ramps of moving tract shapes; its terms are kept until the area changes.
double AirwayNetwork::step_port(std::size_t i, double p0, double c) {
    const auto k = static_cast<std::size_t>(port_of_[i]);
    const double ar = std::max(area_[i], air::kRadiationFloor);
    PortTerms& t = port_terms_[k];
    if (!(t.area == ar)) {
        t.area = ar;
        t.inertance = air::kRadiationMass / (3.0 * air::kPi * std::sqrt(air::kPi * ar));
        const double rr = air::kRadiationResistance / (9.0 * air::kPi * air::kPi * ar);
        t.ga = dt_ / (4.0 * t.inertance);
        t.gr = 1.0 / (2.0 * rr);
        t.gi = dt_ / (2.0 * t.inertance);
    }
    const double lr = t.inertance;
    double i0 = port_i_[k];
    if (port_prev_l_[k] > 0.0 && port_prev_l_[k] < lr) i0 *= port_prev_l_[k] / lr;
    port_prev_l_[k] = lr;
    const double ga = t.ga;
    const double gr = t.gr;
    const double cs = c * sr_;
    double p1 = ((cs - ga - gr) * p0 + inflow_[i] - i0) / (ga + cs + gr);
    double i1 = t.gi * (p1 + p0) + i0;
    if (!std::isfinite(p1) || !std::isfinite(i1)) p1 = i1 = 0.0;
    port_radiated_[k] = (i0 + i1) / 2.0 + (p0 + p1) * gr;
    total_ += port_radiated_[k];
    port_i_[k] = i1;
    return p1;
}

void AirwayNetwork::step_pressures() {
    if (closed_count_ > 0) {
        step_pressures_with_closures();
        return;
    }
    // Every segment open: plain segments in one pass, then the fixed, junction and port ones
    // from their pressures before the pass.
    for (std::size_t j = 0; j < special_.size(); ++j) special_p_[j] = p_[special_[j]];
    const Spans& kept = spans(pressure_spans_, pressure_mask_, false);
    if (wide_)
        wide::pressures_over(p_.data(), inflow_.data(), wall_q_.data(), dt_over_c_.data(), kept.at.data(),
                             kept.count);
    else
        for (std::size_t j = 0; j < kept.count; ++j) pressures_range(kept.at[j].lo, kept.at[j].hi);
    for (std::size_t j = 0; j < special_.size(); ++j) {
        const std::size_t i = special_[j];
        const double p0 = special_p_[j];
        if (is_fixed_[i]) {
            p_[i] = p0;
            continue;
        }
        double c = volume_[i] / air::kStiffness;
        if (junction_[i]) c = std::max(c, dt_ * dt_ * sum_inv_l_[i] / 2.4);
        if (port_of_[i] >= 0) {
            p_[i] = step_port(i, p0, c);
            continue;
        }
        const double p = p0 + inflow_[i] * (dt_ / c);
        p_[i] = std::isfinite(p) ? p : 0.0;
    }
}

// The wall flow leaves the net inflow, then the explicit update of segments lo … ns − 1.
void AirwayNetwork::pressures_range(std::size_t lo, std::size_t ns) {
    double* __restrict p = p_.data();
    double* __restrict inflow = inflow_.data();
    const double* __restrict qw = wall_q_.data();
    const double* __restrict dtc = dt_over_c_.data();
    std::size_t i = lo;
#if defined(__SSE2__)
    const V largest = splat(DBL_MAX);
    for (; i + 2 <= ns; i += 2) {
        const V in = _mm_sub_pd(_mm_loadu_pd(inflow + i), _mm_loadu_pd(qw + i));
        _mm_storeu_pd(inflow + i, in);
        const V pn = _mm_add_pd(_mm_loadu_pd(p + i), _mm_mul_pd(in, _mm_loadu_pd(dtc + i)));
        _mm_storeu_pd(p + i, _mm_and_pd(_mm_cmple_pd(vabs(pn), largest), pn));
    }
#endif
    for (; i < ns; ++i) {
        const double in = inflow[i] - qw[i];
        inflow[i] = in;
        const double pn = p[i] + in * dtc[i];
        p[i] = finite(pn) ? pn : 0.0;
    }
}

// Segment by segment, for samples with closed segments: a closed segment reads its
// neighbours' pressures, the lower ones already updated.
void AirwayNetwork::step_pressures_with_closures() {
    const std::size_t ns = p_.size();
    for (std::size_t i = 0; i < ns; ++i) inflow_[i] -= wall_q_[i];
    for (std::size_t i = 0; i < ns; ++i) {
        if (is_fixed_[i]) continue;
        const int port = port_of_[i];
        if (seg_closed_[i] != 0.0) {
            if (port < 0) {
                // A sealed pocket drifts towards the pressure around it instead of freezing.
                double sum = 0.0;
                std::size_t count = 0;
                for (std::size_t n : neighbours(i)) {
                    if (seg_closed_[n] != 0.0) continue;
                    sum += p_[n];
                    ++count;
                }
                if (count > 0) p_[i] += (sum / static_cast<double>(count) - p_[i]) * 0.02;
            } else {
                const auto k = static_cast<std::size_t>(port);
                p_[i] *= 0.98;
                port_i_[k] *= 0.995;
                port_radiated_[k] = port_i_[k];
                total_ += port_i_[k];
            }
            continue;
        }
        if (port >= 0) {
            double c = volume_[i] / air::kStiffness;
            if (junction_[i]) c = std::max(c, dt_ * dt_ * sum_inv_l_[i] / 2.4);
            p_[i] = step_port(i, p_[i], c);
            continue;
        }
        double dtc = dt_over_c_[i];
        if (junction_[i]) dtc = dt_ / std::max(volume_[i] / air::kStiffness, dt_ * dt_ * sum_inv_l_[i] / 2.4);
        const double p = p_[i] + inflow_[i] * dtc;
        p_[i] = std::isfinite(p) ? p : 0.0;
    }
}

void AirwayNetwork::stop_ramps() {
    std::fill(area_step_.begin(), area_step_.end(), 0.0);
    std::fill(open_step_.begin(), open_step_.end(), 0.0);
    std::fill(length_step_.begin(), length_step_.end(), 0.0);
    std::fill(orifice_step_.begin(), orifice_step_.end(), 0.0);
    clear_moving_ = true;
}

double AirwayNetwork::step() {
    if (!finalized_) return 0.0;
    // An owner that steps past the block must not carry the ramps beyond their targets.
    if (ramp_left_ > 0) {
        --ramp_left_;
    } else if (ramps_live_) {
        stop_ramps();
        ramps_live_ = false;
    }
    if (stride_phase_ == 0) {
        step_geometry();
    } else {
        // Between geometry samples the shape holds: no coefficients to renew.
        touch_lo_ = touch_hi_ = 0;
    }
    if (++stride_phase_ >= stride_) stride_phase_ = 0;
    choose_skips();
    step_walls_and_filters();
    step_noise();
    step_branches();
    step_pressures();
    if (!std::isfinite(total_)) total_ = 0.0;
    out_ = sr_ * (total_ - prev_total_);
    if (!std::isfinite(out_)) out_ = 0.0; // only reachable by absurd inputs; never hand on inf
    prev_total_ = total_;
    return out_;
}

} // namespace vocalith
