#pragma once
// Four-lane (AVX) versions of the two heaviest per-sample passes of the airway network: the
// segment geometry update and the branch flow solve. They run the same operations in the same
// order as the scalar code, so results do not depend on which path ran; the network uses them
// only where the processor has them.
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
    const double* pa; // end pressures, pa[k - first] for branch k
    const double* pb;
    const double* noise;
    const double* closed;
    std::size_t first;
    double sr;
};

// Solves branches k, k + 1, … four at a time while four remain below `end`; returns the first
// branch not done.
std::size_t flows(const FlowArrays& f, std::size_t k, std::size_t end);

// Coefficients of a run of internal junctions: branch j joins segments j and j + 1 (pointers
// already offset to the run's first segment and first branch).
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

// Branches j, j + 1, … four at a time while four remain below `end`; returns the first not done.
std::size_t run_coefficients(const RunArrays& r, std::size_t j, std::size_t end);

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

// Segments i, i + 1, … four at a time while four remain below `end`; returns the first not done.
std::size_t walls(const WallArrays& w, std::size_t i, std::size_t end);

// p[i] += (inflow[i] − wall_flow[i])·dtc[i] (0 when not finite), the difference stored back
// into inflow; four at a time, returns the first segment not done.
std::size_t pressures(double* p, double* inflow, const double* wall_flow, const double* dtc, std::size_t i,
                      std::size_t end);

// Interior sums of a tube's internal junctions: in[j] = (in[j] + u[j − 1]) − u[j] for j = first … end − 1;
// four at a time, returns the first not done.
std::size_t run_inflow(double* in, const double* u, std::size_t j, std::size_t end);

// dst[j] = src[j] for j = 0 … n − 1 (short runs, without a library call).
void copy(double* dst, const double* src, std::size_t n);

} // namespace vocalith::wide
