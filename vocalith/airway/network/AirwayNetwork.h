#pragma once

#include "airway/network/AirwaySpecs.h"
#include "airway/network/NoiseSource.h"
#include "airway/network/WideKernels.h"
#include "sources/glottis/Mulberry32.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vocalith {

// Time-domain simulation of a branched airway. Tubes are cut into segments (lumped pressure
// nodes with compliance and optionally yielding walls); branches are flow paths between two
// segments (inertance, friction, kinetic losses), some of them orifices with their own area.
// Port segments radiate into free space; fixed segments have their pressure imposed by the
// owner. Turbulence noise is injected at branches.
//
// Use: construct, add tubes / branches / fixed and port segments, `finalize`; then per block
// set targets, `begin_block(n)` and n times write the imposed values and call `step`.
// Everything after `finalize` is allocation-free (more than 16 noise sources excepted).
class AirwayNetwork {
public:
    // `sample_rate` is the rate at which `step` is called; a non-positive or non-finite rate
    // falls back to 48 kHz so the time step stays finite.
    explicit AirwayNetwork(double sample_rate);

    // --- building (before `finalize`; afterwards these stop the program) ---
    Tube add_tube(const TubeSpec& spec);
    std::size_t push_branch(std::size_t a, std::size_t b, int orifice, std::optional<PortSpec> port = {});
    void push_fixed(std::size_t segment);
    void push_port(std::size_t segment);
    // Sizes and initialises all state; a second call does nothing.
    void finalize();

    // --- per block ---
    // New area, open-area and length targets of one tube. Negative or non-finite areas count as
    // 0; a non-finite or negative length keeps the previous length target. A call with lists
    // shorter than the tube, or a tube this network did not return, is ignored.
    void set_tube_targets(const Tube& tube, std::span<const double> areas, std::span<const double> open_areas,
                          double length);
    // Replaces the active noise sources. A source keeps the filter states of the first old
    // source with the same `branch` and `forward`. Sources naming a branch that does not exist
    // are dropped; an empty list silences all turbulence.
    void set_noise_sources(std::span<const NoiseSpec> specs);
    // Per-sample steps that reach every target after `n` samples (one sample for n <= 1), and
    // the silence flush of an idle network. Steps beyond the block hold the targets instead of
    // ramping past them.
    void begin_block(std::size_t n);
    // Advances one sample; returns the time derivative of the radiated volume velocity.
    double step();

    // --- imposed values and readings between steps (out-of-range indices read 0 / are ignored) ---
    // (The owner's per-sample calls are defined below the class, so they inline.)
    double pressure(std::size_t segment) const;
    // A non-finite pressure is ignored (the segment keeps its value).
    void set_pressure(std::size_t segment, double p);
    // Current orifice area, target and a zero step at once (the glottis, every sample). A
    // negative or non-finite area closes it.
    void set_orifice_area(std::size_t branch, double area);
    // Target the orifice ramps to over the next block (the velum, once per block).
    void set_orifice_target(std::size_t branch, double area);
    double orifice_area(std::size_t branch) const;
    double orifice_target(std::size_t branch) const;
    double flow(std::size_t branch) const;
    double branch_open_area(std::size_t branch) const;
    double noise_pressure(std::size_t branch) const;

    double area(std::size_t segment) const;
    double open_area(std::size_t segment) const;
    double segment_length(std::size_t segment) const;
    double area_target(std::size_t segment) const;
    double open_target(std::size_t segment) const;
    double length_target(std::size_t segment) const;
    double wall_displacement(std::size_t segment) const;
    double wall_velocity(std::size_t segment) const;
    bool is_moving(std::size_t segment) const;
    bool is_junction(std::size_t segment) const;
    std::span<const std::size_t> neighbours(std::size_t segment) const;

    double inductor_flow(std::size_t port) const;
    double radiated_flow(std::size_t port) const;
    int port_number(std::size_t segment) const;
    double last_output() const { return out_; }

    std::span<const NoiseSource> noise_sources() const { return active_noise_; }

    // Whether the bulk passes may skip a tube at rest (on by default). Both settings give the
    // same samples; switching it off is for comparing the two.
    void set_resting_skips(bool on) noexcept;
    // Whether the passes run four lanes wide where the processor can (on by default) or two. Both
    // give the same samples; switching it off is for comparing the two.
    void set_four_lanes(bool on) noexcept { wide_ = on && wide::available(); }
    bool four_lanes() const noexcept { return wide_; }
    // How often the tube shapes move: every `n`-th sample (0 counts as 1, at most 16), by n
    // samples' worth of their ramps, the volume they displace spread over the n samples. 1, the
    // default, moves them every sample; more saves most of the cost of moving shapes for
    // slightly coarser motion. Blocks should be whole multiples of n samples (a block's ramp then
    // ends on its target). Takes effect at the next `begin_block`.
    void set_geometry_stride(unsigned n) noexcept { stride_ = n < 1 ? 1u : (n > 16 ? 16u : n); }
    unsigned geometry_stride() const noexcept { return stride_; }

    // Tubes the last `step` skipped in its bulk passes.
    std::size_t tubes_skipped() const noexcept { return skipped_count_; }

    double sample_rate() const { return sr_; }
    bool finalized() const { return finalized_; }
    std::size_t segment_count() const { return segment_count_; }
    std::size_t branch_count() const { return branch_a_.size(); }
    std::size_t port_count() const { return ports_.size(); }
    std::span<const Tube> tubes() const { return tubes_; }
    // Unknown tubes read as an empty name / a default spec.
    const std::string& tube_name(std::size_t tube) const;
    double nominal_length(std::size_t tube) const { return tube < lengths_.size() ? lengths_[tube] : 0.0; }
    const TubeSpec& tube_spec(std::size_t tube) const;

private:
    // Branches in index order, cut into runs of one tube's internal junctions (segment k to
    // k + 1, handled by whole-array passes) and single other branches (orifices, links between
    // tubes), so the per-sample sums keep branch order.
    // Coefficient terms of an orifice that depend on its area alone.
    struct OrificeTerms {
        double area = -1.0; // area they were computed for (none yet)
        double inertance = 0.0, resistance = 0.0, inv_area = 0.0, bernoulli = 0.0;
    };
    // Radiation terms of a port that depend on its area alone.
    struct PortTerms {
        double area = -1.0; // area they were computed for (none yet)
        double inertance = 0.0, ga = 0.0, gr = 0.0, gi = 0.0;
    };
    struct BranchChunk {
        std::size_t first_branch = 0;
        std::size_t count = 0;
        std::size_t first_segment = 0; // runs only: segment of the run's first branch end a
        std::size_t a = 0, z = 0;      // single branches only: the two ends
        std::size_t rest = kNoTube;    // runs only: bit of the resting tube it belongs to
        bool run = false;
        bool orifice = false;
    };

    // A tube whose every state value is exactly +0 and whose geometry holds still: a step leaves
    // all of it as it is (every update maps +0 to +0), so the bulk passes over segments and
    // junctions pass it by. What reaches it from outside is checked every sample: a moving
    // segment, a wall-motion source shared into it, turbulence written into its junctions, and
    // flow through a branch into it (which brings back its pressure update).
    struct RestingTube {
        std::size_t seg_lo = 0, seg_hi = 0;           // its segments
        std::size_t run_lo = 0, run_hi = 0;           // its internal junctions
        std::size_t boundary_lo = 0, boundary_hi = 0; // its other branches, in rest_boundary_
        bool noise_in = false;                        // an active noise source may drive a junction
    };
    static constexpr std::size_t kMaxResting = 32;
    static constexpr std::size_t kNoTube = 63; // a bit no mask of skipped tubes sets
    // Stretches of segments (or branches) a pass runs over while the tubes of `mask` are skipped.
    // Each stretch is widened into the skipped tubes next to it up to a whole number of four-lane
    // steps: updating a skipped tube gives the values it already holds.
    struct Spans {
        std::uint64_t mask = ~std::uint64_t{0};
        std::size_t count = 0;
        std::array<wide::Range, kMaxResting + 1> at{};
    };
    // The runs of internal junctions that are not skipped (whole runs), for the mask they were
    // listed for.
    struct KeptRuns {
        std::uint64_t mask = ~std::uint64_t{0};
        std::size_t count = 0;
        std::vector<wide::RunRange> runs;
    };

    void require_building() const;
    void find_resting_tubes();
    void mark_noise_in_tubes();
    bool tube_at_rest(const RestingTube& r) const;
    void check_resting_tubes();
    void choose_skips();
    void wake_tubes_reached_by_flow();
    const Spans& spans(Spans& cache, std::uint64_t mask, bool junctions);
    const KeptRuns& runs_kept();
    bool skipped(const BranchChunk& c) const { return (skip_mask_ >> c.rest) & 1u; }
    void walls_range(std::size_t lo, std::size_t hi, bool& nan);
    void pressures_range(std::size_t lo, std::size_t hi);
    void step_geometry();
    void redistribute_sources();
    void step_walls_and_filters();
    void step_noise();
    void update_branch(std::size_t k, double w);
    void update_run_coefficients(const BranchChunk& c, std::size_t lo, std::size_t hi);
    void solve_flows(std::size_t k0, std::size_t k1, const double* pa_base, const double* pb_base);
    void step_branches();
    void step_pressures();
    void step_pressures_with_closures();
    double step_port(std::size_t i, double p0, double c);
    void stop_ramps();
    void find_geometry_range();

    // Settings.
    double sr_;
    double dt_;
    double wall_g_ = 0.0;
    double k_f_;
    double min_length_;  // segment length floor: keeps compliance and inertance non-zero
    double root_floor_;  // √ of the inverse floor
    double root_volume_; // √ of the volume floor
    bool wide_;          // four-lane kernels available

    // Build lists.
    std::vector<Tube> tubes_;
    std::vector<std::string> names_;
    std::vector<double> lengths_;
    std::vector<TubeSpec> specs_;
    std::vector<std::size_t> branch_a_, branch_b_;
    std::vector<int> branch_orifice_;
    std::vector<std::optional<PortSpec>> branch_port_;
    std::vector<std::size_t> fixed_, ports_;
    std::size_t segment_count_ = 0;
    bool finalized_ = false;

    // Segment state, one array per quantity (sized by `finalize`) so the per-sample passes run
    // over contiguous memory.
    std::vector<double> p_, inflow_, sum_inv_l_, source_, filter1_, filter2_;
    std::vector<double> area_, open_, length_;
    std::vector<double> area_target_, open_target_, length_target_;
    std::vector<double> area_step_, open_step_, length_step_;
    std::vector<double> inv_area_, inv_open_, len_over_area_, friction_;
    std::vector<double> volume_, prev_volume_, dt_over_c_, wall_flow_;
    std::vector<double> perimeter_term_, loss_;
    std::vector<double> x_, v_, stiffness_, wall_keep_, wall_inv_, wall_radiation_;
    std::vector<double> mass_, resistance_;
    std::vector<double> seg_closed_;      // 1 when area or open area is below the closure area
    std::vector<double> volume_flow_;     // this sample's wall-motion source before sharing
    std::vector<double> previous_free_;   // min(area, open area) before this sample's update
    std::vector<double> wall_radiated_;   // this sample's radiated wall flow per segment
    std::vector<double> wall_q_;          // this sample's wall flow per segment, before it leaves the inflow
    std::size_t rad_lo_ = 0, rad_hi_ = 0; // span of the segments whose walls radiate
    std::vector<unsigned char> moving_, wall_, junction_, is_fixed_;
    std::vector<int> port_of_;
    std::vector<std::size_t> nb_offset_, nb_index_;
    std::size_t geo_lo_ = 0, geo_hi_ = 0;     // segments whose geometry runs next sample
    std::size_t touch_lo_ = 0, touch_hi_ = 0; // segments whose geometry ran this sample
    bool clear_moving_ = true;                // next sample drops the flags of finished ramps
    std::size_t closed_count_ = 0;            // closed segments: pressures need the neighbour pass
    // Where last sample left non-zero values, so the next one clears only those: the segments
    // whose wall-motion source may be non-zero, and the branches that got turbulence noise
    // (all of them when the list ran full).
    std::size_t source_lo_ = 0, source_hi_ = static_cast<std::size_t>(-1);
    std::array<std::size_t, 32> noise_written_{};
    std::size_t noise_written_count_ = 0;
    bool noise_written_all_ = true;
    // Fixed, junction and port segments, in index order: the bulk pressure pass skips them.
    std::vector<std::size_t> special_;
    std::vector<double> special_p_;

    // Branch state.
    std::vector<double> u_, flux_, prev_l_, noise_;
    std::vector<double> l_, o_, k_fwd_, k_bwd_, br_open_, br_closed_;
    std::vector<double> orifice_area_, orifice_target_, orifice_step_, coeff_area_;
    std::vector<unsigned char> coeff_valid_, at_junction_; // coeff_valid_: single branches only
    std::vector<PortSpec> spec_;
    std::vector<OrificeTerms> orifice_terms_;
    std::vector<BranchChunk> chunks_;
    std::vector<BranchChunk> runs_, singles_;    // the chunks_ of each kind, in branch order
    std::vector<BranchChunk> junction_ends_;     // branch and one junction end (a), in branch order
    std::vector<std::size_t> junction_segments_; // the junction segments, whose Σ1/L those form
    std::vector<std::size_t> junction_branches_; // branches feeding the compliance floor
    std::vector<double> end_a_, end_b_;          // this sample's end pressures of every branch

    // Ports.
    std::vector<double> port_i_, port_prev_l_, port_radiated_;
    std::vector<PortTerms> port_terms_;

    // Tubes the bulk passes may skip, the segment and branch spans they leave this sample, and
    // for each segment the tube that holds it (or none).
    std::vector<RestingTube> resting_;
    std::vector<std::size_t> rest_boundary_;
    std::vector<std::size_t> rest_of_segment_;
    bool resting_skips_ = true;
    std::size_t skipped_count_ = 0;
    std::uint64_t rest_mask_ = 0;     // tubes known to be at rest at the start of this sample
    std::uint64_t skip_mask_ = 0;     // tubes this sample's bulk passes skip
    std::uint64_t pressure_mask_ = 0; // of those, the ones whose pressure update is skipped too
    Spans wall_spans_, pressure_spans_, flow_spans_;
    KeptRuns kept_runs_;
    std::vector<wide::RunRange> touched_runs_; // this sample's runs with new coefficients
    bool runs_lead_ = false;                   // every run comes before every single branch

    std::vector<NoiseSource> active_noise_, spare_noise_;
    Mulberry32 rng_;
    std::size_t ramp_left_ = 0; // samples of the current block's ramps still to run
    unsigned stride_ = 1;       // samples per geometry update
    unsigned stride_phase_ = 0; // samples since the last geometry update (0: this one updates)
    bool ramps_live_ = false;
    double total_ = 0.0;
    double prev_total_ = 0.0;
    double out_ = 0.0;
};

inline double AirwayNetwork::pressure(std::size_t s) const { return s < p_.size() ? p_[s] : 0.0; }

inline void AirwayNetwork::set_pressure(std::size_t s, double p) {
    if (s < p_.size() && std::isfinite(p)) {
        p_[s] = p;
        if (rest_of_segment_[s] < resting_.size()) rest_mask_ &= ~(std::uint64_t{1} << rest_of_segment_[s]);
    }
}

inline void AirwayNetwork::set_orifice_area(std::size_t k, double a) {
    if (k >= u_.size()) return;
    orifice_area_[k] = orifice_target_[k] = std::isfinite(a) ? std::max(0.0, a) : 0.0;
    orifice_step_[k] = 0.0;
}

} // namespace vocalith
