#include "airway/network/AirwayNetwork.h"

#include "airway/network/AirConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vocalith {
namespace {

[[noreturn]] void builder_error(const char* message) {
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// Areas: negative and non-finite values close the passage.
double clean_area(double a) { return std::isfinite(a) ? std::max(0.0, a) : 0.0; }
double finite_or(double x, double fallback) { return std::isfinite(x) ? x : fallback; }

} // namespace

AirwayNetwork::AirwayNetwork(double sample_rate)
    : sr_(std::isfinite(sample_rate) && sample_rate > 0.0 ? sample_rate : 48000.0), dt_(1.0 / sr_),
      k_f_(std::sqrt(air::kFrictionOmega * air::kDensityViscosity / 2.0)),
      // One sample of sound travel: shorter segments would make the explicit pressure update
      // blow up, and a zero length would divide by zero.
      min_length_(air::kSoundSpeed / sr_) {
    rng_.state = air::kNoiseSeed;
}

void AirwayNetwork::require_building() const {
    if (finalized_) builder_error("network finalized");
}

Tube AirwayNetwork::add_tube(const TubeSpec& spec) {
    require_building();
    Tube t;
    t.index = tubes_.size();
    t.segments = spec.segments;
    t.first_segment = segment_count_;
    t.first_branch = branch_a_.size();
    segment_count_ += spec.segments;
    tubes_.push_back(t);
    names_.push_back(spec.name);
    lengths_.push_back(spec.length);
    specs_.push_back(spec);
    for (std::size_t k = 1; k < spec.segments; ++k)
        push_branch(t.first_segment + k - 1, t.first_segment + k, 0, std::nullopt);
    return t;
}

std::size_t AirwayNetwork::push_branch(std::size_t a, std::size_t b, int orifice,
                                       std::optional<PortSpec> port) {
    require_building();
    if (a >= segment_count_ || b >= segment_count_) builder_error("branch endpoint out of range");
    branch_a_.push_back(a);
    branch_b_.push_back(b);
    branch_orifice_.push_back(orifice != 0 ? 1 : 0);
    branch_port_.push_back(port);
    return branch_a_.size() - 1;
}

void AirwayNetwork::push_fixed(std::size_t segment) {
    require_building();
    if (segment >= segment_count_) builder_error("fixed segment out of range");
    fixed_.push_back(segment);
}

void AirwayNetwork::push_port(std::size_t segment) {
    require_building();
    if (segment >= segment_count_) builder_error("port segment out of range");
    ports_.push_back(segment);
}

void AirwayNetwork::finalize() {
    if (finalized_) return;
    finalized_ = true;
    const std::size_t nb = branch_a_.size();
    seg_.assign(segment_count_, Segment{});
    br_.assign(nb, Branch{});
    port_.assign(ports_.size(), Port{});
    solve_u_.assign(nb, 0.0);

    for (std::size_t t = 0; t < tubes_.size(); ++t) {
        const TubeSpec& spec = specs_[t];
        const double len =
            std::max(finite_or(spec.length, 0.0) / static_cast<double>(spec.segments), min_length_);
        const double perimeter_term = 2.0 * air::kSqrtPi * finite_or(spec.perimeter, 1.0);
        const bool wall_ok = spec.wall && std::isfinite(spec.wall->mass) &&
                             std::isfinite(spec.wall->resistance) && std::isfinite(spec.wall->stiffness) &&
                             spec.wall->mass * sr_ + spec.wall->resistance / 2.0 > 0.0;
        for (std::size_t k = 0; k < spec.segments; ++k) {
            // A short list repeats its last entry instead of reading past its end.
            const auto& list = spec.area.per_segment;
            const double a0 =
                clean_area(list.empty() ? spec.area.uniform : list[std::min(k, list.size() - 1)]);
            Segment& s = seg_[tubes_[t].first_segment + k];
            s.area = s.area_target = s.open = s.open_target = a0;
            s.length = s.length_target = len;
            s.loss = finite_or(spec.loss, 0.0);
            s.perimeter_term = perimeter_term;
            s.wall_radiation = finite_or(spec.wall_radiation, 0.0);
            if (wall_ok) {
                s.wall = true;
                s.mass = spec.wall->mass;
                s.resistance = spec.wall->resistance;
                s.stiffness = spec.wall->stiffness;
                s.wall_keep = s.mass * sr_ - s.resistance / 2.0;
                s.wall_inv = 1.0 / (s.resistance / 2.0 + s.mass * sr_);
            }
        }
    }
    for (std::size_t f : fixed_) seg_[f].fixed = true;

    std::vector<std::size_t> count(segment_count_, 0);
    for (std::size_t k = 0; k < nb; ++k) {
        ++count[branch_a_[k]];
        ++count[branch_b_[k]];
    }
    nb_offset_.assign(segment_count_ + 1, 0);
    for (std::size_t s = 0; s < segment_count_; ++s) {
        seg_[s].junction = count[s] > 2;
        nb_offset_[s + 1] = nb_offset_[s] + count[s];
    }
    nb_index_.assign(nb_offset_[segment_count_], 0);
    std::vector<std::size_t> fill(nb_offset_.begin(), nb_offset_.end() - 1);
    for (std::size_t k = 0; k < nb; ++k) {
        nb_index_[fill[branch_a_[k]]++] = branch_b_[k];
        nb_index_[fill[branch_b_[k]]++] = branch_a_[k];
    }

    wall_g_ = 1.0 - std::exp(-2.0 * air::kPi * air::kWallFilterHz / sr_);
    for (std::size_t k = 0; k < nb; ++k) {
        if (!branch_port_[k]) continue;
        PortSpec& p = br_[k].spec;
        p = *branch_port_[k];
        p.area = clean_area(p.area);
        br_[k].area = br_[k].target = p.area;
    }
    for (std::size_t k = 0; k < nb; ++k)
        br_[k].at_junction = seg_[branch_a_[k]].junction || seg_[branch_b_[k]].junction;
    for (std::size_t k = 0; k < ports_.size(); ++k) seg_[ports_[k]].port = static_cast<int>(k);
    for (Segment& s : seg_) {
        s.prev_volume = std::max(s.area, air::kMinVolumeArea) * s.length;
        s.inv_area = 1.0 / std::max(s.area, air::kInverseFloor);
        s.moving = true;
    }
    active_noise_.reserve(16);
    spare_noise_.reserve(16);
}

void AirwayNetwork::set_tube_targets(const Tube& tube, std::span<const double> areas,
                                     std::span<const double> open_areas, double length) {
    if (!finalized_ || tube.index >= tubes_.size()) return;
    const Tube& t = tubes_[tube.index]; // trust our own record, not the caller's copy
    if (areas.size() < t.segments || open_areas.size() < t.segments) return;
    for (std::size_t i = 0; i < t.segments; ++i) {
        Segment& s = seg_[t.first_segment + i];
        s.area_target = clean_area(areas[i]);
        s.open_target = std::min(s.area_target, clean_area(open_areas[i]));
    }
    if (!(std::isfinite(length) && length >= 0.0)) return;
    lengths_[t.index] = length;
    const double len = std::max(length / static_cast<double>(t.segments), min_length_);
    for (std::size_t i = 0; i < t.segments; ++i) seg_[t.first_segment + i].length_target = len;
}

void AirwayNetwork::set_noise_sources(std::span<const NoiseSpec> specs) {
    spare_noise_.clear();
    const std::size_t nb = branch_a_.size();
    for (const NoiseSpec& spec : specs) {
        if (spec.branch >= nb || spec.forward >= nb || spec.backward >= nb) continue;
        NoiseSource n = NoiseSource::from_spec(spec, sr_);
        for (const NoiseSource& old : active_noise_) {
            if (old.branch == n.branch && old.forward == n.forward) {
                n.highpass_state = old.highpass_state;
                n.lowpass1 = old.lowpass1;
                n.lowpass2 = old.lowpass2;
                break;
            }
        }
        spare_noise_.push_back(n);
    }
    active_noise_.swap(spare_noise_);
}

void AirwayNetwork::begin_block(std::size_t n) {
    ramp_left_ = n > 1 ? n : 1;
    ramps_live_ = true;
    const double s = n > 1 ? 1.0 / static_cast<double>(n) : 1.0;
    double max_p = 0.0;
    for (Segment& g : seg_) {
        g.area_step = (g.area_target - g.area) * s;
        g.open_step = (g.open_target - g.open) * s;
        g.length_step = (g.length_target - g.length) * s;
        if (g.area_step != 0.0 || g.open_step != 0.0 || g.length_step != 0.0) g.moving = true;
        if (!g.fixed) max_p = std::max(max_p, std::abs(g.p));
    }
    bool quiet = max_p < air::kSilence;
    for (const Branch& b : br_) quiet = quiet && std::abs(b.u) < air::kSilence;
    if (quiet) {
        for (Segment& g : seg_) {
            if (!g.fixed) g.p = 0.0;
            g.v = 0.0;
            if (std::abs(g.x) < 1e-12) g.x = 0.0;
        }
        for (Branch& b : br_) b.u = b.flux = 0.0;
        for (Port& p : port_) p.i = 0.0;
    }
    for (std::size_t k = 0; k < br_.size(); ++k)
        if (branch_orifice_[k]) br_[k].step = (br_[k].target - br_[k].area) * s;
}

const std::string& AirwayNetwork::tube_name(std::size_t t) const {
    static const std::string none;
    return t < names_.size() ? names_[t] : none;
}
const TubeSpec& AirwayNetwork::tube_spec(std::size_t t) const {
    static const TubeSpec none;
    return t < specs_.size() ? specs_[t] : none;
}

double AirwayNetwork::pressure(std::size_t s) const { return s < seg_.size() ? seg_[s].p : 0.0; }
void AirwayNetwork::set_pressure(std::size_t s, double p) {
    if (s < seg_.size() && std::isfinite(p)) seg_[s].p = p;
}
void AirwayNetwork::set_orifice_area(std::size_t k, double a) {
    if (k >= br_.size()) return;
    br_[k].area = br_[k].target = clean_area(a);
    br_[k].step = 0.0;
}
void AirwayNetwork::set_orifice_target(std::size_t k, double a) {
    if (k < br_.size()) br_[k].target = clean_area(a);
}
double AirwayNetwork::orifice_area(std::size_t k) const { return k < br_.size() ? br_[k].area : 0.0; }
double AirwayNetwork::orifice_target(std::size_t k) const { return k < br_.size() ? br_[k].target : 0.0; }
double AirwayNetwork::flow(std::size_t k) const { return k < br_.size() ? br_[k].u : 0.0; }
double AirwayNetwork::branch_open_area(std::size_t k) const { return k < br_.size() ? br_[k].open : 0.0; }
double AirwayNetwork::noise_pressure(std::size_t k) const { return k < br_.size() ? br_[k].noise : 0.0; }

double AirwayNetwork::area(std::size_t s) const { return s < seg_.size() ? seg_[s].area : 0.0; }
double AirwayNetwork::open_area(std::size_t s) const { return s < seg_.size() ? seg_[s].open : 0.0; }
double AirwayNetwork::segment_length(std::size_t s) const { return s < seg_.size() ? seg_[s].length : 0.0; }
double AirwayNetwork::area_target(std::size_t s) const { return s < seg_.size() ? seg_[s].area_target : 0.0; }
double AirwayNetwork::open_target(std::size_t s) const { return s < seg_.size() ? seg_[s].open_target : 0.0; }
double AirwayNetwork::length_target(std::size_t s) const {
    return s < seg_.size() ? seg_[s].length_target : 0.0;
}
double AirwayNetwork::wall_displacement(std::size_t s) const { return s < seg_.size() ? seg_[s].x : 0.0; }
double AirwayNetwork::wall_velocity(std::size_t s) const { return s < seg_.size() ? seg_[s].v : 0.0; }
bool AirwayNetwork::is_moving(std::size_t s) const { return s < seg_.size() && seg_[s].moving; }
bool AirwayNetwork::is_junction(std::size_t s) const { return s < seg_.size() && seg_[s].junction; }
std::span<const std::size_t> AirwayNetwork::neighbours(std::size_t s) const {
    if (s >= seg_.size()) return {};
    return std::span<const std::size_t>(nb_index_).subspan(nb_offset_[s], nb_offset_[s + 1] - nb_offset_[s]);
}
double AirwayNetwork::inductor_flow(std::size_t k) const { return k < port_.size() ? port_[k].i : 0.0; }
double AirwayNetwork::radiated_flow(std::size_t k) const {
    return k < port_.size() ? port_[k].radiated : 0.0;
}
int AirwayNetwork::port_number(std::size_t s) const { return s < seg_.size() ? seg_[s].port : -1; }

} // namespace vocalith
