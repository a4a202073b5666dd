#include "airway/network/WideKernels.h"

#include "airway/network/AirConstants.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VOCALITH_WIDE_KERNELS 1
#include <immintrin.h>
#endif

namespace vocalith::wide {

#ifdef VOCALITH_WIDE_KERNELS

bool available() {
    static const bool ok = __builtin_cpu_supports("avx2");
    return ok;
}

#define WIDE __attribute__((target("avx2")))

namespace {

using V = __m256d;
// std::max(a, b) is _mm256_max_pd(b, a) and std::min(a, b) is _mm256_min_pd(b, a), also for NaN
// and signed zeros.
WIDE inline V splat(double x) { return _mm256_set1_pd(x); }
WIDE inline V vmax(V a, V b) { return _mm256_max_pd(b, a); }
WIDE inline V vmin(V a, V b) { return _mm256_min_pd(b, a); }
WIDE inline V select(V mask, V yes, V no) { return _mm256_blendv_pd(no, yes, mask); }
WIDE inline V vabs(V x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }
WIDE inline V neg(V x) { return _mm256_xor_pd(_mm256_set1_pd(-0.0), x); }
WIDE inline V lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
WIDE inline V le(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
WIDE inline V ge(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
WIDE inline V ne(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
WIDE inline V load(const double* p) { return _mm256_loadu_pd(p); }
WIDE inline void store(double* p, V x) { _mm256_storeu_pd(p, x); }
WIDE inline double lane_sum(V x) {
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, x);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

} // namespace

WIDE std::size_t geometry(const GeometryArrays& arrays, std::size_t i, std::size_t end,
                          GeometryCounts& counts) {
    // Local restricted copies: the stores below could otherwise alias the record's fields, which
    // would be read again on every iteration.
    struct {
        double* __restrict area;
        double* __restrict open;
        double* __restrict length;
        const double* __restrict area_step;
        const double* __restrict open_step;
        const double* __restrict length_step;
        double* __restrict inv_area;
        double* __restrict inv_open;
        double* __restrict len_over_area;
        double* __restrict friction;
        double* __restrict volume;
        double* __restrict prev_volume;
        double* __restrict dt_over_c;
        double* __restrict wall_flow;
        double* __restrict closed;
        double* __restrict volume_flow;
        double* __restrict free_before;
        double* __restrict source;
        const double* __restrict perimeter;
        const double* __restrict loss;
        double min_length, root_floor, root_volume, dt, sr;
    } const g{arrays.area,        arrays.open,        arrays.length,
              arrays.area_step,   arrays.open_step,   arrays.length_step,
              arrays.inv_area,    arrays.inv_open,    arrays.len_over_area,
              arrays.friction,    arrays.volume,      arrays.prev_volume,
              arrays.dt_over_c,   arrays.wall_flow,   arrays.closed,
              arrays.volume_flow, arrays.free_before, arrays.source,
              arrays.perimeter,   arrays.loss,        arrays.min_length,
              arrays.root_floor,  arrays.root_volume, arrays.dt,
              arrays.sr};
    const V zero = _mm256_setzero_pd(), one = splat(1.0);
    const V inverse_floor = splat(air::kInverseFloor), volume_floor = splat(air::kMinVolumeArea);
    const V closure = splat(air::kClosureArea), redistribute = splat(air::kRedistributeArea);
    const V min_len = splat(g.min_length), root_floor = splat(g.root_floor),
            root_volume = splat(g.root_volume);
    const V dt = splat(g.dt), sr = splat(g.sr), stiffness = splat(air::kStiffness);
    V c_before = zero, c_after = zero, n_shared = zero;
    for (; i + 4 <= end; i += 4) {
        const V ar = load(g.area + i), op = load(g.open + i);
        store(g.free_before + i, vmin(op, ar));
        c_before = _mm256_add_pd(c_before, load(g.closed + i));
        const V a = vmax(zero, _mm256_add_pd(ar, load(g.area_step + i)));
        const V o = vmin(a, vmax(zero, _mm256_add_pd(op, load(g.open_step + i))));
        const V len = vmax(min_len, _mm256_add_pd(load(g.length + i), load(g.length_step + i)));
        store(g.area + i, a);
        store(g.open + i, o);
        store(g.length + i, len);
        const V ia = _mm256_div_pd(one, vmax(a, inverse_floor));
        store(g.inv_area + i, ia);
        store(g.inv_open + i, _mm256_div_pd(one, vmax(o, inverse_floor)));
        const V root = _mm256_sqrt_pd(a);
        const V root_a = select(ge(a, inverse_floor), root, root_floor);
        store(g.len_over_area + i, _mm256_mul_pd(len, ia));
        const V pt = load(g.perimeter + i);
        const V fr =
            _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(pt, len), root_a), _mm256_mul_pd(ia, ia)),
                          load(g.loss + i));
        store(g.friction + i, fr);
        const V vol = _mm256_mul_pd(vmax(a, volume_floor), len);
        store(g.volume + i, vol);
        store(g.dt_over_c + i, _mm256_div_pd(dt, _mm256_div_pd(vol, stiffness)));
        const V wall_root = select(ge(a, volume_floor), root, root_volume);
        store(g.wall_flow + i, _mm256_mul_pd(_mm256_mul_pd(wall_root, pt), len));
        const V c = _mm256_and_pd(_mm256_or_pd(lt(a, closure), lt(o, closure)), one);
        store(g.closed + i, c);
        c_after = _mm256_add_pd(c_after, c);
        const V q = _mm256_mul_pd(neg(_mm256_sub_pd(vol, load(g.prev_volume + i))), sr);
        store(g.prev_volume + i, vol);
        store(g.volume_flow + i, q);
        store(g.source + i, _mm256_add_pd(zero, q));
        const V share = _mm256_and_pd(ne(q, zero), lt(vmin(o, a), redistribute));
        n_shared = _mm256_add_pd(n_shared, _mm256_and_pd(share, one));
    }
    counts.closed_before += lane_sum(c_before);
    counts.closed_after += lane_sum(c_after);
    counts.shared += lane_sum(n_shared);
    return i;
}

namespace {

WIDE inline std::size_t flow_quads(const FlowArrays& arrays, std::size_t k, std::size_t end) {
    struct {
        double* __restrict u;
        double* __restrict flux;
        double* __restrict prev_l;
        const double* __restrict l;
        const double* __restrict o;
        const double* __restrict k_fwd;
        const double* __restrict k_bwd;
        const double* __restrict pa;
        const double* __restrict pb;
        const double* __restrict noise;
        const double* __restrict closed;
        std::size_t first;
        double sr;
    } const f{arrays.u,  arrays.flux, arrays.prev_l, arrays.l,      arrays.o,     arrays.k_fwd, arrays.k_bwd,
              arrays.pa, arrays.pb,   arrays.noise,  arrays.closed, arrays.first, arrays.sr};
    const V zero = _mm256_setzero_pd(), two = splat(2.0), four = splat(4.0), sr = splat(f.sr);
    const V largest = splat(DBL_MAX);
    for (; k + 4 <= end; k += 4) {
        const V uk = load(f.u + k), lk = load(f.l + k), pl = load(f.prev_l + k);
        const V phi = select(lt(lk, pl), _mm256_mul_pd(uk, lk), load(f.flux + k));
        const V w =
            _mm256_add_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(phi, sr), load(f.pa + (k - f.first))),
                                        load(f.pb + (k - f.first))),
                          load(f.noise + k));
        const V kd = select(ge(w, zero), load(f.k_fwd + k), load(f.k_bwd + k));
        const V ok = load(f.o + k);
        const V root = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_mul_pd(ok, ok), _mm256_mul_pd(_mm256_mul_pd(four, kd), vabs(w))));
        V un = _mm256_div_pd(_mm256_mul_pd(two, w), _mm256_add_pd(ok, root));
        un = _mm256_and_pd(le(vabs(un), largest), un);
        const V shut = ne(load(f.closed + k), zero);
        store(f.u + k, _mm256_andnot_pd(shut, un));
        store(f.flux + k, _mm256_andnot_pd(shut, _mm256_mul_pd(lk, un)));
        store(f.prev_l + k, select(shut, pl, lk));
    }
    return k;
}

WIDE inline std::size_t coefficient_quads(const RunArrays& arrays, std::size_t j, std::size_t end) {
    struct {
        const double* __restrict area;
        const double* __restrict open;
        const double* __restrict inv_area;
        const double* __restrict inv_open;
        const double* __restrict len_over_area;
        const double* __restrict friction;
        double* __restrict branch_open;
        double* __restrict branch_closed;
        double* __restrict l;
        double* __restrict o;
        double* __restrict k_fwd;
        double* __restrict k_bwd;
        double half_kf, sr;
    } const r{
        arrays.area,     arrays.open,        arrays.inv_area,      arrays.inv_open, arrays.len_over_area,
        arrays.friction, arrays.branch_open, arrays.branch_closed, arrays.l,        arrays.o,
        arrays.k_fwd,    arrays.k_bwd,       arrays.half_kf,       arrays.sr};
    const V zero = _mm256_setzero_pd(), one = splat(1.0), closure = splat(air::kClosureArea);
    const V half_density = splat(air::kHalfDensity), half_kf = splat(r.half_kf), sr = splat(r.sr);
    const V tenth = splat(0.1);
    for (; j + 4 <= end; j += 4) {
        const V op = vmin(load(r.open + j), load(r.open + j + 1));
        store(r.branch_open + j, op);
        const V shut =
            _mm256_or_pd(lt(vmin(load(r.area + j), load(r.area + j + 1)), closure), lt(op, closure));
        store(r.branch_closed + j, _mm256_and_pd(shut, one));
        const V l = _mm256_mul_pd(half_density,
                                  _mm256_add_pd(load(r.len_over_area + j), load(r.len_over_area + j + 1)));
        const V rr = _mm256_mul_pd(half_kf, _mm256_add_pd(load(r.friction + j), load(r.friction + j + 1)));
        const V dx = vmax(zero, _mm256_sub_pd(load(r.inv_open + j), load(r.inv_area + j + 1)));
        const V dy = vmax(zero, _mm256_sub_pd(load(r.inv_open + j + 1), load(r.inv_area + j)));
        const V x = _mm256_mul_pd(half_density, _mm256_mul_pd(dx, dx));
        const V y = _mm256_mul_pd(half_density, _mm256_mul_pd(dy, dy));
        store(r.l + j, select(shut, load(r.l + j), l));
        store(r.o + j, select(shut, load(r.o + j), _mm256_add_pd(rr, _mm256_mul_pd(sr, l))));
        store(r.k_fwd + j, select(shut, load(r.k_fwd + j), _mm256_add_pd(x, _mm256_mul_pd(tenth, y))));
        store(r.k_bwd + j, select(shut, load(r.k_bwd + j), _mm256_add_pd(y, _mm256_mul_pd(tenth, x))));
    }
    return j;
}

WIDE inline std::size_t wall_quads(const WallArrays& arrays, std::size_t i, std::size_t end) {
    struct {
        const double* __restrict source;
        double* __restrict filter1;
        double* __restrict filter2;
        double* __restrict inflow;
        double* __restrict v;
        double* __restrict x;
        const double* __restrict p;
        const double* __restrict keep;
        const double* __restrict stiffness;
        const double* __restrict inverse;
        const double* __restrict flow;
        const double* __restrict weight;
        double* __restrict wall_flow;
        double* __restrict radiated;
        double g, dt;
        bool* radiated_nan;
    } const w{arrays.source, arrays.filter1,     arrays.filter2,   arrays.inflow,    arrays.v,
              arrays.x,      arrays.p,           arrays.keep,      arrays.stiffness, arrays.inverse,
              arrays.flow,   arrays.weight,      arrays.wall_flow, arrays.radiated,  arrays.g,
              arrays.dt,     arrays.radiated_nan};
    const V zero = _mm256_setzero_pd(), g = splat(w.g), dt = splat(w.dt);
    V bad = zero;
    for (; i + 4 <= end; i += 4) {
        const V f1 = load(w.filter1 + i), f2 = load(w.filter2 + i);
        const V a = _mm256_add_pd(f1, _mm256_mul_pd(_mm256_sub_pd(load(w.source + i), f1), g));
        const V b = _mm256_add_pd(f2, _mm256_mul_pd(_mm256_sub_pd(a, f2), g));
        store(w.filter1 + i, a);
        store(w.filter2 + i, b);
        store(w.inflow + i, _mm256_add_pd(zero, b));
        const V x = load(w.x + i);
        const V vn = _mm256_mul_pd(
            _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(load(w.keep + i), load(w.v + i)), load(w.p + i)),
                          _mm256_mul_pd(load(w.stiffness + i), x)),
            load(w.inverse + i));
        store(w.v + i, vn);
        store(w.x + i, _mm256_add_pd(x, _mm256_mul_pd(dt, vn)));
        const V qw = _mm256_mul_pd(vn, load(w.flow + i));
        store(w.wall_flow + i, qw);
        const V r = _mm256_mul_pd(qw, load(w.weight + i));
        store(w.radiated + i, r);
        bad = _mm256_or_pd(bad, _mm256_cmp_pd(r, r, _CMP_UNORD_Q));
    }
    if (_mm256_movemask_pd(bad) != 0) *w.radiated_nan = true;
    return i;
}

WIDE inline std::size_t pressure_quads(double* p, double* inflow, const double* wall_flow, const double* dtc,
                                       std::size_t i, std::size_t end) {
    const V largest = splat(DBL_MAX);
    for (; i + 4 <= end; i += 4) {
        const V in = _mm256_sub_pd(load(inflow + i), load(wall_flow + i));
        store(inflow + i, in);
        const V pn = _mm256_add_pd(load(p + i), _mm256_mul_pd(in, load(dtc + i)));
        store(p + i, _mm256_and_pd(le(vabs(pn), largest), pn));
    }
    return i;
}

WIDE inline std::size_t inflow_quads(double* in_base, const double* u_base, std::size_t j, std::size_t end) {
    double* __restrict in = in_base;
    const double* __restrict u = u_base;
    for (; j + 4 <= end; j += 4)
        store(in + j, _mm256_sub_pd(_mm256_add_pd(load(in + j), load(u + j - 1)), load(u + j)));
    return j;
}

} // namespace

namespace {

// One element of each pass with the scalar code's operations (the network's own loops).
bool finite1(double x) { return std::fabs(x) <= DBL_MAX; }
double max1(double a, double b) { return a < b ? b : a; }
double min1(double a, double b) { return b < a ? b : a; }

WIDE inline void wall_one(const WallArrays& w, std::size_t i) {
    const double a = w.filter1[i] + (w.source[i] - w.filter1[i]) * w.g;
    const double b = w.filter2[i] + (a - w.filter2[i]) * w.g;
    w.filter1[i] = a;
    w.filter2[i] = b;
    w.inflow[i] = 0.0 + b;
    const double vn = (w.keep[i] * w.v[i] + w.p[i] - w.stiffness[i] * w.x[i]) * w.inverse[i];
    w.v[i] = vn;
    w.x[i] += w.dt * vn;
    const double qw = vn * w.flow[i];
    w.wall_flow[i] = qw;
    const double r = qw * w.weight[i];
    w.radiated[i] = r;
    if (r != r) *w.radiated_nan = true;
}

WIDE inline void flow_one(const FlowArrays& f, std::size_t k) {
    const double uk = f.u[k], lk = f.l[k], pl = f.prev_l[k], fk = f.flux[k];
    const double kept = uk * lk;
    const double phi = lk < pl ? kept : fk;
    const double w = phi * f.sr + f.pa[k] - f.pb[k] + f.noise[k];
    const double kd = w >= 0.0 ? f.k_fwd[k] : f.k_bwd[k];
    const double ok = f.o[k];
    double un = 2.0 * w / (ok + std::sqrt(ok * ok + 4.0 * kd * std::fabs(w)));
    un = finite1(un) ? un : 0.0;
    const bool shut = f.closed[k] != 0.0;
    f.u[k] = shut ? 0.0 : un;
    const double momentum = lk * un;
    f.flux[k] = shut ? 0.0 : momentum;
    f.prev_l[k] = shut ? pl : lk;
}

// Branch j of a run whose arrays are offset to its first segment and branch.
WIDE inline void coefficient_one(const RunArrays& r, std::size_t j) {
    const double op = min1(r.open[j], r.open[j + 1]);
    r.branch_open[j] = op;
    const bool closed = (min1(r.area[j], r.area[j + 1]) < air::kClosureArea) | (op < air::kClosureArea);
    r.branch_closed[j] = closed ? 1.0 : 0.0;
    const double l = air::kHalfDensity * (r.len_over_area[j] + r.len_over_area[j + 1]);
    const double rr = r.half_kf * (r.friction[j] + r.friction[j + 1]);
    const double dx = max1(0.0, r.inv_open[j] - r.inv_area[j + 1]);
    const double dy = max1(0.0, r.inv_open[j + 1] - r.inv_area[j]);
    const double x = air::kHalfDensity * (dx * dx);
    const double y = air::kHalfDensity * (dy * dy);
    const double l_old = r.l[j], o_old = r.o[j], kf_old = r.k_fwd[j], kb_old = r.k_bwd[j];
    const double o_new = rr + r.sr * l, kf_new = x + 0.1 * y, kb_new = y + 0.1 * x;
    r.l[j] = closed ? l_old : l;
    r.o[j] = closed ? o_old : o_new;
    r.k_fwd[j] = closed ? kf_old : kf_new;
    r.k_bwd[j] = closed ? kb_old : kb_new;
}

} // namespace

WIDE void walls_over(const WallArrays& arrays, const Range* ranges, std::size_t count) {
    const WallArrays w = arrays;
    for (std::size_t c = 0; c < count; ++c) {
        std::size_t i = wall_quads(w, ranges[c].lo, ranges[c].hi);
        for (; i < ranges[c].hi; ++i) wall_one(w, i);
    }
}

WIDE void pressures_over(double* p_base, double* inflow_base, const double* wall_flow_base,
                         const double* dtc_base, const Range* ranges, std::size_t count) {
    double* __restrict p = p_base;
    double* __restrict inflow = inflow_base;
    const double* __restrict qw = wall_flow_base;
    const double* __restrict dtc = dtc_base;
    for (std::size_t c = 0; c < count; ++c) {
        std::size_t i = pressure_quads(p, inflow, qw, dtc, ranges[c].lo, ranges[c].hi);
        for (; i < ranges[c].hi; ++i) {
            const double in = inflow[i] - qw[i];
            inflow[i] = in;
            const double pn = p[i] + in * dtc[i];
            p[i] = finite1(pn) ? pn : 0.0;
        }
    }
}

WIDE void flows_over(const FlowArrays& arrays, const Range* ranges, std::size_t count) {
    const FlowArrays f = arrays;
    for (std::size_t c = 0; c < count; ++c) {
        std::size_t k = flow_quads(f, ranges[c].lo, ranges[c].hi);
        for (; k < ranges[c].hi; ++k) flow_one(f, k);
    }
}

WIDE void run_coefficients_over(const RunArrays& arrays, const RunRange* runs, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c) {
        const std::size_t s0 = runs[c].first_segment, b0 = runs[c].first_branch;
        const RunArrays r{arrays.area + s0,
                          arrays.open + s0,
                          arrays.inv_area + s0,
                          arrays.inv_open + s0,
                          arrays.len_over_area + s0,
                          arrays.friction + s0,
                          arrays.branch_open + b0,
                          arrays.branch_closed + b0,
                          arrays.l + b0,
                          arrays.o + b0,
                          arrays.k_fwd + b0,
                          arrays.k_bwd + b0,
                          arrays.half_kf,
                          arrays.sr};
        std::size_t j = coefficient_quads(r, runs[c].lo, runs[c].hi);
        for (; j < runs[c].hi; ++j) coefficient_one(r, j);
    }
}

WIDE void copy_ends_over(const double* p_base, double* pa_base, double* pb_base, const RunRange* runs,
                         std::size_t count) {
    const double* __restrict p = p_base;
    double* __restrict pa = pa_base;
    double* __restrict pb = pb_base;
    for (std::size_t c = 0; c < count; ++c) {
        const double* __restrict src = p + runs[c].first_segment;
        double* __restrict a = pa + runs[c].first_branch;
        double* __restrict b = pb + runs[c].first_branch;
        const std::size_t n = runs[c].hi;
        std::size_t j = 0;
        for (; j + 4 <= n; j += 4) {
            store(a + j, load(src + j));
            store(b + j, load(src + j + 1));
        }
        for (; j < n; ++j) {
            a[j] = src[j];
            b[j] = src[j + 1];
        }
    }
}

WIDE void run_inflows_over(double* inflow, const double* u, const RunRange* runs, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c) {
        double* __restrict in = inflow + runs[c].first_segment;
        const double* __restrict ur = u + runs[c].first_branch;
        const std::size_t m = runs[c].hi;
        in[0] -= ur[0];
        std::size_t j = inflow_quads(in, ur, 1, m);
        for (; j < m; ++j) in[j] = (in[j] + ur[j - 1]) - ur[j];
        in[m] += ur[m - 1];
    }
}
#else

// Without the four-lane kernels the network runs its own two-lane passes; these are never called.
bool available() { return false; }
std::size_t geometry(const GeometryArrays&, std::size_t i, std::size_t, GeometryCounts&) { return i; }
void walls_over(const WallArrays&, const Range*, std::size_t) {}
void pressures_over(double*, double*, const double*, const double*, const Range*, std::size_t) {}
void flows_over(const FlowArrays&, const Range*, std::size_t) {}
void run_coefficients_over(const RunArrays&, const RunRange*, std::size_t) {}
void copy_ends_over(const double*, double*, double*, const RunRange*, std::size_t) {}
void run_inflows_over(double*, const double*, const RunRange*, std::size_t) {}

#endif

} // namespace vocalith::wide
