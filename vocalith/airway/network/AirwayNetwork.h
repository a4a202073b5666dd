#pragma once

#include "airway/network/AirwaySpecs.h"
#include "airway/network/NoiseSource.h"
#include "sources/glottis/Mulberry32.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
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
    double pressure(std::size_t segment) const;
    // A non-finite pressure is ignored (the segment keeps its value).
    void set_pressure(std::size_t segment, double p);
    // Current orifice area, target and a zero step at once (the glottis, every sample).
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
    // Fields are grouped by the pass that reads them every sample, so each pass touches as few
    // cache lines as possible.
    struct alignas(64) Segment {
        // Flows and pressure.
        double p = 0.0;
        double inflow = 0.0, sum_inv_l = 0.0;
        double source = 0.0, filter1 = 0.0, filter2 = 0.0;
        double compliance = 0.0; // volume / ρc²
        double dt_over_c = 0.0;  // time step over compliance: pressure change per unit inflow
        // Geometry the branches read; recomputed only while moving.
        bool moving = true;
        bool touched = true; // geometry recomputed in the current sample
        bool wall = false;
        bool junction = false, fixed = false;
        int port = -1;
        double area = 0.0, open = 0.0;
        double inv_area = 0.0, inv_open = 0.0, len_over_area = 0.0, friction = 0.0;
        double wall_flow = 0.0; // wall velocity to volume flow: √max(area, 0.02)·perimeter term·length
        // Yielding wall.
        double x = 0.0, v = 0.0, stiffness = 0.0;
        double wall_keep = 0.0, wall_inv = 0.0; // mass·sr − resistance/2 and 1/(resistance/2 + mass·sr)
        double wall_radiation = 0.0;
        double length = 0.0;
        // Ramps and the rest.
        double area_target = 0.0, area_step = 0.0;
        double open_target = 0.0, open_step = 0.0;
        double length_target = 0.0, length_step = 0.0;
        double sqrt_area = 0.0, volume = 0.0, prev_volume = 0.0;
        double mass = 0.0, resistance = 0.0;
        double perimeter_term = 0.0, loss = 0.0;
    };
    struct Branch {
        double u = 0.0, flux = 0.0, prev_l = 0.0, noise = 0.0;
        // Coefficients of the flow equation, which depend on the geometry only; recomputed when
        // an end segment's geometry or the orifice area changed.
        double l = 0.0, o = 0.0, k_fwd = 0.0, k_bwd = 0.0, inv_l = 0.0;
        double open = 0.0;
        double area = 0.0, target = 0.0, step = 0.0;
        double coeff_area = -1.0;
        bool closed = true;
        bool coeff_valid = false;
        bool at_junction = false; // an end segment is a junction: its 1/L feeds the compliance floor
        PortSpec spec;
    };
    struct Port {
        double i = 0.0, prev_l = 0.0, radiated = 0.0;
    };

    void require_building() const;
    void update_geometry(std::size_t s);
    void step_segments();
    void step_noise();
    void step_branches();
    void step_walls();
    void step_pressures();
    void stop_ramps();
    void update_branch(std::size_t k, double w);
    void solve_branches();
    void gather_branch_flows();

    // Settings.
    double sr_;
    double dt_;
    double wall_g_ = 0.0;
    double k_f_;
    double min_length_; // segment length floor: keeps compliance and inertance non-zero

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

    // Simulation state, sized by `finalize`.
    std::vector<Segment> seg_;
    std::vector<Branch> br_;
    std::vector<Port> port_;
    // Flows of the current sample, solved for every branch before any is summed into segments.
    std::vector<double> solve_u_;
    std::vector<std::size_t> nb_offset_, nb_index_;
    std::vector<NoiseSource> active_noise_, spare_noise_;
    Mulberry32 rng_;
    std::size_t ramp_left_ = 0; // samples of the current block's ramps still to run
    bool ramps_live_ = false;
    double total_ = 0.0;
    double prev_total_ = 0.0;
    double out_ = 0.0;
};

} // namespace vocalith
