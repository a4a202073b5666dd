#pragma once
// Period and extremes of the labial oscillator's limit cycle over a grid of its two parameters,
// shared read-only by every labium and looked up by bilinear interpolation.
#include <array>
#include <cstddef>
#include <optional>

namespace vocalith {

inline constexpr std::size_t kSyrinxGridSize = 13;

using SyrinxAxis = std::array<double, kSyrinxGridSize>;
// Rows are β, columns α.
using SyrinxGrid = std::array<std::array<double, kSyrinxGridSize>, kSyrinxGridSize>;
using SyrinxRawGrid = std::array<std::array<std::optional<double>, kSyrinxGridSize>, kSyrinxGridSize>;

// The grid as measured: a point where the oscillator comes to rest has no cells.
struct RawTable {
    SyrinxAxis alphas{};
    SyrinxAxis betas{};
    SyrinxRawGrid T{};
    SyrinxRawGrid lo{};
    SyrinxRawGrid hi{};
};

struct SyrinxTable {
    SyrinxAxis alphas{};
    SyrinxAxis betas{};
    SyrinxGrid T{};  // period in model time units
    SyrinxGrid lo{}; // minimum of x over one oscillation
    SyrinxGrid hi{}; // maximum of x over one oscillation
};

// α from 0.07 to 0.6 and β from 0.1 to 1.3, both in equal steps.
SyrinxAxis syrinx_alphas();
SyrinxAxis syrinx_betas();

// Measures every grid point of the oscillator.
RawTable measure_syrinx_table();

// Fills missing or non-finite cells so every look-up is defined. Rows are visited from the first,
// each from its last column: a missing period takes its right neighbour, in the last column the
// cell below (or 10.0); the extremes there take their right neighbours (or -1.0 and 1.0).
SyrinxTable fill_syrinx_table(const RawTable& raw);

// The shared table, built on first use (thread-safe) and never changed afterwards.
const SyrinxTable& syrinx_table();

// Bilinear interpolation of `grid` (one of the table's three grids) at (alpha, beta). The axes are
// treated as evenly spaced and the indices clamped to the grid, so any non-NaN input is defined;
// a NaN input gives NaN.
double bilinear(const SyrinxTable& table, const SyrinxGrid& grid, double alpha, double beta);

} // namespace vocalith
