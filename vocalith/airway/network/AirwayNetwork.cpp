/*
 * Builds a network of air tubes as flat arrays of segments joined by branches, and prepares its
 * geometry to glide from block to block. Tubes, extra branches, fixed segments and ports are
 * registered first; finalize then sizes the state arrays and derives the index tables, after which
 * registering more aborts. From then on the area, length and orifice setters only store targets,
 * and begin_block turns the remaining distance into steps. State accessors check their index
 * against those arrays, so they return neutral values until finalize has run.
 */
#include "airway/network/AirwayNetwork.h"

#include "airway/network/AirConstants.h"
#include "airway/network/WideKernels.h"
#include "numeric/FiniteOr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vocalith {
namespace {

// Unlike an assert, this also stops builds with NDEBUG set: a wrongly wired network ends the
// process instead of running on bad indices.
[[noreturn]] void builder_error(const char* message) {
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// Areas: negative and non-finite values close the passage.
double clean_area(double a) { return std::isfinite(a) ? std::max(0.0, a) : 0.0; }

} // namespace

// An unusable rate falls back to 48000 Hz, where the shortest allowed segment is 35000 / 48000,
// about 0.73 cm.
AirwayNetwork::AirwayNetwork(double sample_rate)
    : sr_(std::isfinite(sample_rate) && sample_rate > 0.0 ? sample_rate : 48000.0), dt_(1.0 / sr_),
      k_f_(std::sqrt(air::kFrictionOmega * air::kDensityViscosity / 2.0)),
      // One sample of sound travel: shorter segments would make the explicit pressure update
      // blow up, and a zero length would divide by zero.
      min_length_(air::kSoundSpeed / sr_), root_floor_(std::sqrt(air::kInverseFloor)),
      root_volume_(std::sqrt(air::kMinVolumeArea)), wide_(wide::available()) {
    rng_.state = air::kNoiseSeed;
}

void AirwayNetwork::require_building() const {
    if (finalized_) builder_error("network finalized");
}

// Reserves one contiguous range of segments and, for n of them, n − 1 consecutive branches between
// neighbours. A first tube of 4 segments gets segments 0..3 and branches 0..2. finalize relies on
// this numbering to find runs, and reads the saved spec to fill in the initial state.
Tube AirwayNetwork::add_tube(const TubeSpec& spec) {
    require_building();
    Tube t;
    t.index = tubes_.size();
    t.segments = spec.segments;
    t.first_segment = segment_count_;
    t.first_branch = branch_a_.size();
    // Must grow before the push_branch calls below, whose range check would otherwise reject the
    // new segments.
    segment_count_ += spec.segments;
    tubes_.push_back(t);
    names_.push_back(spec.name);
    lengths_.push_back(spec.length);
    specs_.push_back(spec);
    for (std::size_t k = 1; k < spec.segments; ++k)
        push_branch(t.first_segment + k - 1, t.first_segment + k, 0, std::nullopt);
    return t;
}

// Both segments must already exist. The returned index is the one that set_orifice_target, flow
// and the other branch accessors take.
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

// The order of calls sets the port numbers: the first port is 0, the next 1. If a segment is
// pushed twice, port_of_ ends up with the later number.
void AirwayNetwork::push_port(std::size_t segment) {
    require_building();
    if (segment >= segment_count_) builder_error("port segment out of range");
    ports_.push_back(segment);
}

// Runs once; later calls return at once. The steps depend on each other: specs fill the segment
// arrays, branch counts give the junctions, and the special, chunk and junction lists are built
// from those.
void AirwayNetwork::finalize() {
    if (finalized_) return;
    finalized_ = true;
    const std::size_t ns = segment_count_;
    const std::size_t nb = branch_a_.size();
    for (auto* v : {&p_,
                    &inflow_,
                    &sum_inv_l_,
                    &source_,
                    &filter1_,
                    &filter2_,
                    &area_,
                    &open_,
                    &length_,
                    &area_target_,
                    &open_target_,
                    &length_target_,
                    &area_step_,
                    &open_step_,
                    &length_step_,
                    &inv_area_,
                    &inv_open_,
                    &len_over_area_,
                    &friction_,
                    &volume_,
                    &prev_volume_,
                    &dt_over_c_,
                    &wall_flow_,
                    &perimeter_term_,
                    &loss_,
                    &x_,
                    &v_,
                    &stiffness_,
                    &wall_keep_,
                    &wall_inv_,
                    &wall_radiation_,
                    &mass_,
                    &resistance_,
                    &seg_closed_,
                    &volume_flow_,
                    &previous_free_,
                    &wall_radiated_,
                    &wall_q_})
        v->assign(ns, 0.0);
    moving_.assign(ns, 1);
    wall_.assign(ns, 0);
    junction_.assign(ns, 0);
    is_fixed_.assign(ns, 0);
    port_of_.assign(ns, -1);
    for (auto* v : {&u_, &flux_, &prev_l_, &noise_, &l_, &o_, &k_fwd_, &k_bwd_, &br_open_, &orifice_area_,
                    &orifice_target_, &orifice_step_, &end_a_, &end_b_})
        v->assign(nb, 0.0);
    br_closed_.assign(nb, 1.0);
    // No cleaned area can be negative, so −1 never equals a real one.
    coeff_area_.assign(nb, -1.0);
    coeff_valid_.assign(nb, 0);
    at_junction_.assign(nb, 0);
    spec_.assign(nb, PortSpec{});
    orifice_terms_.assign(nb, OrificeTerms{});
    port_i_.assign(ports_.size(), 0.0);
    port_prev_l_.assign(ports_.size(), 0.0);
    port_radiated_.assign(ports_.size(), 0.0);
    port_terms_.assign(ports_.size(), PortTerms{});

    for (std::size_t t = 0; t < tubes_.size(); ++t) {
        const TubeSpec& spec = specs_[t];
        // The floor can make a tube longer than asked: at 48 kHz, 10 cm in 20 segments wants 0.5
        // cm each but gets about 0.73, or 14.6 cm in total.
        const double len =
            std::max(finite_or(spec.length, 0.0) / static_cast<double>(spec.segments), min_length_);
        // 2√π times the square root of a circle's area is its circumference; spec.perimeter scales
        // that, with 1 standing in for a non-finite value.
        const double perimeter_term = 2.0 * air::kSqrtPi * finite_or(spec.perimeter, 1.0);
        // The last condition keeps the divisor of wall_inv_ positive. One bad value makes the
        // whole tube rigid.
        const bool wall_ok = spec.wall && std::isfinite(spec.wall->mass) &&
                             std::isfinite(spec.wall->resistance) && std::isfinite(spec.wall->stiffness) &&
                             spec.wall->mass * sr_ + spec.wall->resistance / 2.0 > 0.0;
        for (std::size_t k = 0; k < spec.segments; ++k) {
            // A short list repeats its last entry instead of reading past its end.
            const auto& list = spec.area.per_segment;
            const double a0 =
                clean_area(list.empty() ? spec.area.uniform : list[std::min(k, list.size() - 1)]);
            const std::size_t s = tubes_[t].first_segment + k;
            // Current values and targets start equal, so the first block has nothing to ramp
            // unless a setter was called before it.
            area_[s] = area_target_[s] = open_[s] = open_target_[s] = a0;
            length_[s] = length_target_[s] = len;
            loss_[s] = finite_or(spec.loss, 0.0);
            perimeter_term_[s] = perimeter_term;
            wall_radiation_[s] = finite_or(spec.wall_radiation, 0.0);
            // A rigid segment keeps zero wall coefficients, so the wall pass leaves it at rest.
            if (wall_ok) {
                wall_[s] = 1;
                mass_[s] = spec.wall->mass;
                resistance_[s] = spec.wall->resistance;
                stiffness_[s] = spec.wall->stiffness;
                // The two factors come from solving mass·rate·(v′ − v) + resistance·(v + v′)/2 =
                // force for the new velocity v′: the old velocity is multiplied by wall_keep_, and
                // the sum with the force by wall_inv_.
                wall_keep_[s] = mass_[s] * sr_ - resistance_[s] / 2.0;
                wall_inv_[s] = 1.0 / (resistance_[s] / 2.0 + mass_[s] * sr_);
            }
        }
    }
    for (std::size_t f : fixed_) is_fixed_[f] = 1;
    rad_lo_ = rad_hi_ = 0;
    for (std::size_t s = 0; s < ns; ++s) {
        if (wall_radiation_[s] == 0.0) continue;
        // An upper end of 0 means none found yet, which is unambiguous because a found segment
        // stores at least 1. Segments 3 and 7 give the half-open range 3..8, including any zero
        // entries between them.
        if (rad_hi_ == 0) rad_lo_ = s;
        rad_hi_ = s + 1;
    }

    // Builds the neighbour lists as one flat array plus offsets. For a chain of three segments the
    // counts are 1, 2, 1, the offsets 0, 1, 3, 4, and the neighbours 1, 0, 2, 1.
    std::vector<std::size_t> count(ns, 0);
    for (std::size_t k = 0; k < nb; ++k) {
        ++count[branch_a_[k]];
        ++count[branch_b_[k]];
    }
    nb_offset_.assign(ns + 1, 0);
    for (std::size_t s = 0; s < ns; ++s) {
        // Two tubes joined end to end still give each segment at most two branches, so only a real
        // fork counts as a junction.
        junction_[s] = count[s] > 2 ? 1 : 0;
        nb_offset_[s + 1] = nb_offset_[s] + count[s];
    }
    nb_index_.assign(nb_offset_[ns], 0);
    // A separate write cursor per segment, so that nb_offset_ itself stays intact for
    // neighbours().
    std::vector<std::size_t> fill(nb_offset_.begin(), nb_offset_.end() - 1);
    for (std::size_t k = 0; k < nb; ++k) {
        nb_index_[fill[branch_a_[k]]++] = branch_b_[k];
        nb_index_[fill[branch_b_[k]]++] = branch_a_[k];
    }

    // One-pole smoothing coefficient, about 0.0078 at 48 kHz.
    wall_g_ = 1.0 - std::exp(-2.0 * air::kPi * air::kWallFilterHz / sr_);
    for (std::size_t k = 0; k < nb; ++k) {
        if (!branch_port_[k]) continue;
        PortSpec& p = spec_[k];
        p = *branch_port_[k];
        p.area = clean_area(p.area);
        // Branches without a port spec keep the zero area assigned above until a target is set and
        // ramped to.
        orifice_area_[k] = orifice_target_[k] = p.area;
    }
    for (std::size_t k = 0; k < nb; ++k) {
        at_junction_[k] = junction_[branch_a_[k]] || junction_[branch_b_[k]];
        if (at_junction_[k]) junction_branches_.push_back(k);
    }
    for (std::size_t k = 0; k < ports_.size(); ++k) port_of_[ports_[k]] = static_cast<int>(k);
    for (std::size_t s = 0; s < ns; ++s) {
        // Uses the starting shape, so the first volume change is not measured from an empty tube.
        prev_volume_[s] = std::max(area_[s], air::kMinVolumeArea) * length_[s];
        inv_area_[s] = 1.0 / std::max(area_[s], air::kInverseFloor);
        if (is_fixed_[s] || junction_[s] || port_of_[s] >= 0) special_.push_back(s);
    }
    special_p_.assign(special_.size(), 0.0);

    // Runs of internal junctions: branch first_branch + j joins segments first_segment + j and
    // first_segment + j + 1 for every tube.
    std::vector<std::size_t> run_of(nb, tubes_.size());
    // Branches that are not internal to a tube keep the value tubes_.size(). Writing j + 1 on the
    // left avoids unsigned wrap-around for a tube with no segments.
    for (std::size_t t = 0; t < tubes_.size(); ++t)
        for (std::size_t j = 0; j + 1 < tubes_[t].segments; ++j) run_of[tubes_[t].first_branch + j] = t;
    // Cuts the branch list, in order, into runs and single branches. Tubes of 4 and 3 segments
    // followed by a joining branch give runs 0..2 and 3..4 and the single 5. The two runs must
    // stay apart: branch 3 joins segments 4 and 5, while continuing the first run would place it
    // between 3 and 4.
    for (std::size_t k = 0; k < nb;) {
        BranchChunk c;
        c.first_branch = k;
        if (run_of[k] < tubes_.size() && !branch_orifice_[k]) {
            const Tube& t = tubes_[run_of[k]];
            c.run = true;
            c.first_segment = t.first_segment + (k - t.first_branch);
            while (k < nb && run_of[k] == run_of[c.first_branch] && !branch_orifice_[k]) ++k;
            c.count = k - c.first_branch;
        } else {
            c.count = 1;
            c.a = branch_a_[k];
            c.z = branch_b_[k];
            c.orifice = branch_orifice_[k] != 0;
            ++k;
        }
        chunks_.push_back(c);
    }

    // Every segment is moving, so the first sample computes all derived values.
    geo_lo_ = 0;
    geo_hi_ = ns;
    clear_moving_ = true;
    closed_count_ = 0;
    // set_noise_sources swaps these two vectors, so both need the capacity; up to 16 sources are
    // then stored without allocating.
    active_noise_.reserve(16);
    spare_noise_.reserve(16);
    find_resting_tubes();
    for (const BranchChunk& c : chunks_) (c.run ? runs_ : singles_).push_back(c);
    touched_runs_.assign(runs_.size(), wide::RunRange{});
    kept_runs_.runs.assign(runs_.size(), wide::RunRange{});
    // True when no run comes after a single branch. Only then does taking all of runs_ followed by
    // all of singles_ visit the branches in index order: run, run, single passes, but run, single,
    // run does not.
    runs_lead_ = true;
    for (std::size_t c = 1; c < chunks_.size(); ++c)
        runs_lead_ = runs_lead_ && (chunks_[c].run ? chunks_[c - 1].run : true);
    // Σ1/L is read at junction segments only: each junction branch adds to those of its ends.
    std::vector<unsigned char> listed(ns, 0);
    // A fork of three branches adds three entries to junction_ends_ but its segment only once to
    // junction_segments_. A branch between two junctions adds one entry for each end.
    for (std::size_t k : junction_branches_)
        for (std::size_t s : {branch_a_[k], branch_b_[k]}) {
            if (!junction_[s]) continue;
            BranchChunk c;
            c.first_branch = k;
            c.count = 1;
            c.a = s;
            junction_ends_.push_back(c);
            if (!listed[s]) {
                listed[s] = 1;
                junction_segments_.push_back(s);
            }
        }
}

// Stores targets only; the shape starts to move after the next begin_block. Spans shorter than the
// tube are refused before anything is written.
void AirwayNetwork::set_tube_targets(const Tube& tube, std::span<const double> areas,
                                     std::span<const double> open_areas, double length) {
    if (!finalized_ || tube.index >= tubes_.size()) return;
    const Tube& t = tubes_[tube.index]; // trust our own record, not the caller's copy
    if (areas.size() < t.segments || open_areas.size() < t.segments) return;
    for (std::size_t i = 0; i < t.segments; ++i) {
        const std::size_t s = t.first_segment + i;
        area_target_[s] = clean_area(areas[i]);
        // The open part cannot exceed the whole: area 2 with open area 3 stores 2.
        open_target_[s] = std::min(area_target_[s], clean_area(open_areas[i]));
    }
    // An unusable length leaves the old length target in place, but the new areas above still
    // count.
    if (!(std::isfinite(length) && length >= 0.0)) return;
    lengths_[t.index] = length;
    const double len = std::max(length / static_cast<double>(t.segments), min_length_);
    std::fill_n(length_target_.begin() + static_cast<std::ptrdiff_t>(t.first_segment), t.segments, len);
}

// Replaces the whole set. A source with the same branch and forward index as an old one inherits
// its filter states, so updating a running source does not restart its filters. The new list is
// built in the spare vector because the old one is still being searched.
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
    mark_noise_in_tubes();
}

// Call after setting targets, with the block's length in samples; 0 is treated as 1. Steps are
// taken from where the geometry stands now, so an unfinished ramp continues from there without a
// jump.
void AirwayNetwork::begin_block(std::size_t n) {
    ramp_left_ = n > 1 ? n : 1;
    ramps_live_ = true;
    const double s = n > 1 ? 1.0 / static_cast<double>(n) : 1.0;
    // The geometry moves on every stride-th sample, by as many samples' steps.
    const double g = stride_ > 1 ? std::min(1.0, static_cast<double>(stride_) * s) : s;
    stride_phase_ = 0;
    const std::size_t ns = p_.size();
    for (std::size_t i = 0; i < ns; ++i) {
        area_step_[i] = (area_target_[i] - area_[i]) * g;
        open_step_[i] = (open_target_[i] - open_[i]) * g;
        length_step_[i] = (length_target_[i] - length_[i]) * g;
    }
    double max_p = 0.0;
    for (std::size_t i = 0; i < ns; ++i) {
        // Flags are only raised here, so find_geometry_range has to come after this loop.
        if (area_step_[i] != 0.0 || open_step_[i] != 0.0 || length_step_[i] != 0.0) moving_[i] = 1;
        // Fixed segments are left out, so a pressure held there does not by itself prevent the
        // flush below.
        if (!is_fixed_[i]) max_p = std::max(max_p, std::abs(p_[i]));
    }
    find_geometry_range();
    clear_moving_ = true;
    bool quiet = max_p < air::kSilence;
    // Flow is tested as well, because pressure may pass through zero while the air is still
    // moving.
    for (double u : u_) quiet = quiet && std::abs(u) < air::kSilence;
    if (quiet) {
        for (std::size_t i = 0; i < ns; ++i) {
            if (!is_fixed_[i]) p_[i] = 0.0;
            v_[i] = 0.0;
            // A wall that is still displaced keeps its position instead of snapping back.
            if (std::abs(x_[i]) < 1e-12) x_[i] = 0.0;
        }
        std::fill(u_.begin(), u_.end(), 0.0);
        std::fill(flux_.begin(), flux_.end(), 0.0);
        std::fill(port_i_.begin(), port_i_.end(), 0.0);
    }
    // Orifices use the per-sample fraction s rather than g, since they do not follow the
    // geometry's stride.
    for (std::size_t k = 0; k < u_.size(); ++k)
        if (branch_orifice_[k]) orifice_step_[k] = (orifice_target_[k] - orifice_area_[k]) * s;
    check_resting_tubes();
}

// The half-open range may include resting segments: movement at 2 and 5 gives 2..6. With nothing
// moving it is empty, 0..0.
void AirwayNetwork::find_geometry_range() {
    geo_lo_ = geo_hi_ = 0;
    for (std::size_t i = 0; i < moving_.size(); ++i) {
        if (!moving_[i]) continue;
        if (geo_hi_ == 0) geo_lo_ = i;
        geo_hi_ = i + 1;
    }
}

// An unknown index yields a static empty string, so the reference is always valid to read. A
// reference to a real name can be invalidated by a later add_tube, which may reallocate the
// vector.
const std::string& AirwayNetwork::tube_name(std::size_t t) const {
    static const std::string none;
    return t < names_.size() ? names_[t] : none;
}
const TubeSpec& AirwayNetwork::tube_spec(std::size_t t) const {
    static const TubeSpec none;
    return t < specs_.size() ? specs_[t] : none;
}

// The new area is approached from the next begin_block on, and only on branches created as
// orifices, as no step is computed for others.
void AirwayNetwork::set_orifice_target(std::size_t k, double a) {
    if (k < u_.size()) orifice_target_[k] = clean_area(a);
}
double AirwayNetwork::orifice_area(std::size_t k) const { return k < u_.size() ? orifice_area_[k] : 0.0; }
double AirwayNetwork::orifice_target(std::size_t k) const { return k < u_.size() ? orifice_target_[k] : 0.0; }
double AirwayNetwork::flow(std::size_t k) const { return k < u_.size() ? u_[k] : 0.0; }
double AirwayNetwork::branch_open_area(std::size_t k) const { return k < u_.size() ? br_open_[k] : 0.0; }
double AirwayNetwork::noise_pressure(std::size_t k) const { return k < u_.size() ? noise_[k] : 0.0; }

double AirwayNetwork::area(std::size_t s) const { return s < p_.size() ? area_[s] : 0.0; }
double AirwayNetwork::open_area(std::size_t s) const { return s < p_.size() ? open_[s] : 0.0; }
double AirwayNetwork::segment_length(std::size_t s) const { return s < p_.size() ? length_[s] : 0.0; }
double AirwayNetwork::area_target(std::size_t s) const { return s < p_.size() ? area_target_[s] : 0.0; }
double AirwayNetwork::open_target(std::size_t s) const { return s < p_.size() ? open_target_[s] : 0.0; }
double AirwayNetwork::length_target(std::size_t s) const { return s < p_.size() ? length_target_[s] : 0.0; }
double AirwayNetwork::wall_displacement(std::size_t s) const { return s < p_.size() ? x_[s] : 0.0; }
double AirwayNetwork::wall_velocity(std::size_t s) const { return s < p_.size() ? v_[s] : 0.0; }
bool AirwayNetwork::is_moving(std::size_t s) const { return s < p_.size() && moving_[s]; }
bool AirwayNetwork::is_junction(std::size_t s) const { return s < p_.size() && junction_[s]; }
// The span views internal storage. Two branches between the same pair of segments list that
// neighbour twice.
std::span<const std::size_t> AirwayNetwork::neighbours(std::size_t s) const {
    if (s >= p_.size()) return {};
    return std::span<const std::size_t>(nb_index_).subspan(nb_offset_[s], nb_offset_[s + 1] - nb_offset_[s]);
}
// Indexed by port number, as given by port_number, not by segment or branch.
double AirwayNetwork::inductor_flow(std::size_t k) const { return k < port_i_.size() ? port_i_[k] : 0.0; }
double AirwayNetwork::radiated_flow(std::size_t k) const {
    return k < port_radiated_.size() ? port_radiated_[k] : 0.0;
}
// Returns −1 both for a segment without a port and for an index out of range.
int AirwayNetwork::port_number(std::size_t s) const { return s < p_.size() ? port_of_[s] : -1; }

} // namespace vocalith
