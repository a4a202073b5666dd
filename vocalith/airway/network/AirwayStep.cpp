// The per-sample update of the network: geometry ramps, wall motion, turbulence, branch flows,
// yielding walls, pressures and radiation, in that order.
#include "airway/network/AirConstants.h"
#include "airway/network/AirwayNetwork.h"

#include <algorithm>
#include <cmath>

namespace vocalith {
namespace {

double sq(double x) { return x * x; }

} // namespace

void AirwayNetwork::update_geometry(std::size_t i) {
    Segment& s = seg_[i];
    // The same floor keeps a closed segment's inertance and friction finite.
    const double a = std::max(s.area, air::kInverseFloor);
    s.inv_area = 1.0 / a;
    s.inv_open = 1.0 / std::max(s.open, air::kInverseFloor);
    s.sqrt_area = std::sqrt(s.area);
    const double root_a = s.area >= air::kInverseFloor ? s.sqrt_area : std::sqrt(a);
    s.len_over_area = s.length * s.inv_area;
    s.friction = s.perimeter_term * s.length * root_a * (s.inv_area * s.inv_area) * s.loss;
    s.volume = std::max(s.area, air::kMinVolumeArea) * s.length;
    s.compliance = s.volume / air::kStiffness;
    s.dt_over_c = dt_ / s.compliance;
    const double wall_root = s.area >= air::kMinVolumeArea ? s.sqrt_area : std::sqrt(air::kMinVolumeArea);
    s.wall_flow = wall_root * s.perimeter_term * s.length;
    s.touched = true;
}

void AirwayNetwork::step_segments() {
    for (Segment& s : seg_) s.source = 0.0;
    for (std::size_t i = 0; i < seg_.size(); ++i) {
        Segment& s = seg_[i];
        s.sum_inv_l = 0.0;
        s.inflow = 0.0;
        s.touched = false;
        if (!s.moving) continue;
        if (s.area_step == 0.0 && s.open_step == 0.0 && s.length_step == 0.0) s.moving = false;
        s.area = std::max(0.0, s.area + s.area_step);
        s.open = std::min(s.area, std::max(0.0, s.open + s.open_step));
        s.length = std::max(min_length_, s.length + s.length_step);
        update_geometry(i);
        // A changing volume pushes air out of (or draws it into) the segment.
        const double q = -(s.volume - s.prev_volume) * sr_;
        s.prev_volume = s.volume;
        if (q == 0.0) continue;
        const double w0 = std::min(s.open, s.area);
        if (w0 >= air::kRedistributeArea) {
            s.source += q;
            continue;
        }
        // A nearly closed segment cannot hold the displaced air; its open neighbours take most.
        const double x = w0 / air::kRedistributeArea;
        const double f = (3.0 - 2.0 * x) * x * x;
        s.source += f * q;
        const auto nbs = neighbours(i);
        std::size_t open_count = 0;
        for (std::size_t n : nbs) {
            const Segment& o = seg_[n];
            if (std::min(o.area, o.open) >= air::kRedistributeArea || o.open_target >= air::kRedistributeArea)
                ++open_count;
        }
        if (open_count == 0) continue;
        const double share = (1.0 - f) * q / static_cast<double>(open_count);
        for (std::size_t n : nbs) {
            Segment& o = seg_[n];
            if (std::min(o.area, o.open) >= air::kRedistributeArea || o.open_target >= air::kRedistributeArea)
                o.source += share;
        }
    }
    for (Segment& s : seg_) {
        s.filter1 += (s.source - s.filter1) * wall_g_;
        s.filter2 += (s.filter1 - s.filter2) * wall_g_;
        s.inflow += s.filter2;
    }
}

void AirwayNetwork::step_noise() {
    for (Branch& b : br_) b.noise = 0.0;
    for (NoiseSource& n : active_noise_) {
        const Branch& drive = br_[n.branch];
        const double h = n.amplitude(drive.open, drive.u, sr_);
        // The generator and filters run even for a silent source so that the noise sequence
        // does not depend on the flow history.
        const double white = (2.0 * rng_.uniform() - 1.0) * air::kWhiteScale;
        const double y = n.filter(white);
        n.last_amplitude = h;
        const double e = h * y;
        if (h == 0.0 || !std::isfinite(e)) continue; // an absurd gain must not overflow the drive
        if (drive.u >= 0.0)
            br_[n.forward].noise += e;
        else
            br_[n.backward].noise -= e;
    }
}

void AirwayNetwork::update_branch(std::size_t k, double w) {
    Branch& b = br_[k];
    const Segment& a = seg_[branch_a_[k]];
    const Segment& z = seg_[branch_b_[k]];
    b.coeff_valid = true;
    b.coeff_area = w;
    double l = 0.0, r = 0.0;
    if (branch_orifice_[k]) {
        b.closed = w < air::kClosureArea;
        if (!b.closed) {
            const PortSpec& p = b.spec;
            l = air::kDensity * p.depth / w;
            if (p.with_segments) l += air::kHalfDensity * (a.len_over_area + z.len_over_area);
            if (p.slit_length > 0.0)
                r = air::kSlitViscous * p.depth * sq(p.slit_length) / (w * w * w);
            else
                r = 2.0 * std::sqrt(air::kPi * w) * p.depth * k_f_ / (w * w);
            r += p.resistance;
            const double inv_w = 1.0 / w;
            const double bern = p.bernoulli * air::kHalfDensity / (w * w);
            b.k_fwd = p.expansion * air::kHalfDensity * sq(std::max(0.0, inv_w - z.inv_area)) + bern;
            b.k_bwd = p.expansion * air::kHalfDensity * sq(std::max(0.0, inv_w - a.inv_area)) + bern;
        }
    } else {
        b.open = std::min(a.open, z.open);
        b.closed = std::min(a.area, z.area) < air::kClosureArea || b.open < air::kClosureArea;
        if (!b.closed) {
            l = air::kHalfDensity * (a.len_over_area + z.len_over_area);
            r = k_f_ / 2.0 * (a.friction + z.friction);
            const double x = air::kHalfDensity * sq(std::max(0.0, a.inv_open - z.inv_area));
            const double y = air::kHalfDensity * sq(std::max(0.0, z.inv_open - a.inv_area));
            b.k_fwd = x + 0.1 * y;
            b.k_bwd = y + 0.1 * x;
        }
    }
    if (b.closed) return;
    b.l = l;
    b.o = r + sr_ * l;
    if (b.at_junction) b.inv_l = l > 0.0 ? 1.0 / l : 0.0;
}

void AirwayNetwork::solve_branches() {
    const double sr = sr_;
    for (std::size_t k = 0; k < br_.size(); ++k) {
        Branch& b = br_[k];
        const Segment& a = seg_[branch_a_[k]];
        const Segment& z = seg_[branch_b_[k]];
        if (branch_orifice_[k]) {
            const double w = std::max(0.0, b.area + b.step);
            b.area = w;
            b.open = w;
            if (!b.coeff_valid || w != b.coeff_area || a.touched || z.touched) update_branch(k, w);
        } else if (!b.coeff_valid || a.touched || z.touched) {
            update_branch(k, 0.0);
        }
        if (b.closed) continue;
        // A shrinking inertance keeps the flow; otherwise the stored flux (momentum) carries over.
        const double phi = b.l < b.prev_l ? b.u * b.l : b.flux;
        const double w = phi * sr + a.p - z.p + b.noise;
        // Positive root of K·u² + O·u − W = 0, K by flow direction, in the form that avoids
        // cancellation; with K = 0 it is exactly W/O since √(O²) = O. The direction flips with
        // every acoustic half cycle, so it is selected rather than branched on.
        const double kd = w >= 0.0 ? b.k_fwd : b.k_bwd;
        const double o = b.o;
        solve_u_[k] = 2.0 * w / (o + std::sqrt(o * o + 4.0 * kd * std::fabs(w)));
    }
}

// Stores the flows and sums them into the segments, in branch order.
void AirwayNetwork::gather_branch_flows() {
    for (std::size_t k = 0; k < br_.size(); ++k) {
        Branch& b = br_[k];
        if (b.closed) {
            b.u = b.flux = 0.0;
            continue;
        }
        double u = solve_u_[k];
        // A path without impedance or a non-finite drive must not poison the network.
        if (!std::isfinite(u)) u = 0.0;
        b.u = u;
        b.flux = b.l * u;
        b.prev_l = b.l;
        Segment& a = seg_[branch_a_[k]];
        Segment& z = seg_[branch_b_[k]];
        a.inflow -= u;
        z.inflow += u;
        if (b.at_junction && b.l > 0.0) {
            a.sum_inv_l += b.inv_l;
            z.sum_inv_l += b.inv_l;
        }
    }
}

void AirwayNetwork::step_branches() {
    solve_branches();
    gather_branch_flows();
}

void AirwayNetwork::step_walls() {
    // Summed in a local: through the member every addition would wait for the previous store.
    double total = 0.0;
    const double dt = dt_;
    for (Segment& s : seg_) {
        if (!s.wall) continue;
        const double v = (s.wall_keep * s.v + s.p - s.stiffness * s.x) * s.wall_inv;
        s.v = v;
        s.x += dt * v;
        const double qw = v * s.wall_flow;
        s.inflow -= qw;
        total += qw * s.wall_radiation;
    }
    total_ = total;
}

void AirwayNetwork::step_pressures() {
    for (std::size_t i = 0; i < seg_.size(); ++i) {
        Segment& s = seg_[i];
        if (s.fixed) continue;
        const bool closed = s.area < air::kClosureArea || s.open < air::kClosureArea;
        if (closed) {
            if (s.port < 0) {
                // A sealed pocket drifts towards the pressure around it instead of freezing.
                double sum = 0.0;
                std::size_t count = 0;
                for (std::size_t n : neighbours(i)) {
                    const Segment& o = seg_[n];
                    if (o.area < air::kClosureArea || o.open < air::kClosureArea) continue;
                    sum += o.p;
                    ++count;
                }
                if (count > 0) s.p += (sum / static_cast<double>(count) - s.p) * 0.02;
            } else {
                Port& pt = port_[static_cast<std::size_t>(s.port)];
                s.p *= 0.98;
                pt.i *= 0.995;
                pt.radiated = pt.i;
                total_ += pt.i;
            }
            continue;
        }
        double c = s.compliance;
        if (s.junction) c = std::max(c, dt_ * dt_ * s.sum_inv_l / 2.4);
        if (s.port < 0) {
            // Only a junction's compliance changes from sample to sample.
            const double p = s.p + s.inflow * (s.junction ? dt_ / c : s.dt_over_c);
            s.p = std::isfinite(p) ? p : 0.0;
            continue;
        }
        // Radiation load: a resistance in parallel with an inertance, trapezoidal update.
        Port& pt = port_[static_cast<std::size_t>(s.port)];
        const double ar = std::max(s.area, air::kRadiationFloor);
        const double lr = air::kRadiationMass / (3.0 * air::kPi * std::sqrt(air::kPi * ar));
        const double rr = air::kRadiationResistance / (9.0 * air::kPi * air::kPi * ar);
        double i0 = pt.i;
        if (pt.prev_l > 0.0 && pt.prev_l < lr) i0 *= pt.prev_l / lr;
        pt.prev_l = lr;
        const double ga = dt_ / (4.0 * lr);
        const double gr = 1.0 / (2.0 * rr);
        const double cs = c * sr_;
        double p1 = ((cs - ga - gr) * s.p + s.inflow - i0) / (ga + cs + gr);
        double i1 = dt_ / (2.0 * lr) * (p1 + s.p) + i0;
        if (!std::isfinite(p1) || !std::isfinite(i1)) p1 = i1 = 0.0;
        pt.radiated = (i0 + i1) / 2.0 + (s.p + p1) * gr;
        total_ += pt.radiated;
        s.p = p1;
        pt.i = i1;
    }
}

void AirwayNetwork::stop_ramps() {
    for (Segment& s : seg_) s.area_step = s.open_step = s.length_step = 0.0;
    for (Branch& b : br_) b.step = 0.0;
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
    step_segments();
    step_noise();
    step_branches();
    step_walls();
    step_pressures();
    if (!std::isfinite(total_)) total_ = 0.0;
    out_ = sr_ * (total_ - prev_total_);
    if (!std::isfinite(out_)) out_ = 0.0; // only reachable by absurd inputs; never hand on inf
    prev_total_ = total_;
    return out_;
}

} // namespace vocalith
