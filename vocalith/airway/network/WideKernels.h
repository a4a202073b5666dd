#pragma once
// Four-lane (AVX2) versions of the airway network's per-sample passes: segment geometry, wall
// motion, junction coefficients, flows, their sums and the pressure update. They run the same
// operations in the same order as the network's own two-lane and scalar code, so results do not
// depend on which path ran; the network uses them only where the processor has them.
#include <cstddef>

namespace vocalith::wide {

// True when the processor and the build support the four-lane kernels.
bool available();

struct GeometryArrays {
    double* area;
    double* open;
    double* length;
    const double* area_step;
    const double* open_step;
    const double* length_step;
    double* inv_area;
    double* inv_open;
    double* len_over_area;
    double* friction;
    double* volume;
    double* prev_volume;
    double* dt_over_c;
    double* wall_flow;
    double* closed;
    double* volume_flow;
    double* free_before;
    double* source;
    const double* perimeter;
    const double* loss;
    double min_length, root_floor, root_volume, dt, sr;
};

// Whole-number tallies of one geometry pass (exact in any order).
struct GeometryCounts {
    double closed_before = 0.0, closed_after = 0.0, shared = 0.0;
};

// Updates segments i, i + 1, … four at a time while four remain below `end`; returns the first
// segment not done.
std::size_t geometry(const GeometryArrays& g, std::size_t i, std::size_t end, GeometryCounts& counts);

struct FlowArrays {
    double* u;
    double* flux;
    double* prev_l;
    const double* l;
    const double* o;
    const double* k_fwd;
    const double* k_bwd;
    const double* pa; // end pressures, pa[k - first] for branch k (first is 0 in `flows_over`)
    const double* pb;
    const double* noise;
    const double* closed;
    std::size_t first;
    double sr;
};

// Coefficients of a run of internal junctions: branch j joins segments j and j + 1 (offset per
// run by `run_coefficients_over`).
struct RunArrays {
    const double* area;
    const double* open;
    const double* inv_area;
    const double* inv_open;
    const double* len_over_area;
    const double* friction;
    double* branch_open;
    double* branch_closed;
    double* l;
    double* o;
    double* k_fwd;
    double* k_bwd;
    double half_kf, sr;
};

// Wall-motion filters and yielding walls of one segment, fused into one pass (see AirwayStep).
struct WallArrays {
    const double* source;
    double* filter1;
    double* filter2;
    double* inflow;
    double* v;
    double* x;
    const double* p;
    const double* keep;
    const double* stiffness;
    const double* inverse;
    const double* flow;
    const double* weight;
    double* wall_flow;
    double* radiated;
    double g, dt;
    bool* radiated_nan; // set when any radiated value is NaN
};

// Whole passes in one call each, over lists of stretches: four lanes at a time, the rest of each
// stretch one at a time with the scalar code's operations. One call instead of one per stretch
// keeps the set-up out of the per-sample cost.
struct Range {
    std::size_t lo = 0, hi = 0;
};

// Internal junctions lo … hi − 1 of one run (indices within the run): branch first_branch + j
// joins segments first_segment + j and first_segment + j + 1.
struct RunRange {
    std::size_t first_segment = 0, first_branch = 0, lo = 0, hi = 0;
};

// Wall motion and wall-motion filters of the segments of every range.
void walls_over(const WallArrays& w, const Range* ranges, std::size_t count);

// p[i] += (inflow[i] − wall_flow[i])·dtc[i] (0 when not finite), the difference stored back
// into inflow, for the segments of every range.
void pressures_over(double* p, double* inflow, const double* wall_flow, const double* dtc,
                    const Range* ranges, std::size_t count);

// Branches of every range; f.pa and f.pb are indexed by branch (f.first is 0).
void flows_over(const FlowArrays& f, const Range* ranges, std::size_t count);

// Coefficients of every run's junctions lo … hi − 1; RunArrays with the segment arrays at
// segment 0 and the branch arrays at branch 0.
void run_coefficients_over(const RunArrays& r, const RunRange* runs, std::size_t count);

// End pressures of every run's junctions (the whole run): pa[k] = p[a], pb[k] = p[b].
void copy_ends_over(const double* p, double* pa, double* pb, const RunRange* runs, std::size_t count);

// The flows' sums into every run's segments, as a junction-by-junction update forms them.
void run_inflows_over(double* inflow, const double* u, const RunRange* runs, std::size_t count);

} // namespace vocalith::wide
