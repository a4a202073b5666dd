#include "sources/syrinx/SyrinxTable.h"

#include "sources/syrinx/SyrinxCycle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vocalith {

namespace {

constexpr std::size_t kLast = kSyrinxGridSize - 1;

bool usable(const std::optional<double>& cell) { return cell.has_value() && std::isfinite(*cell); }

// A missing extreme copies its right neighbour, which has already been filled, or takes the
// outer bound of the motion in the last column.
double fill_extreme(const std::array<double, kSyrinxGridSize>& row, std::size_t i, double fallback) {
    return i < kLast ? row[i + 1] : fallback;
}

// Fractional grid index of `v` on an axis, clamped so the upper neighbour always exists; NaN
// stays NaN (std::clamp passes it through).
double grid_index(const SyrinxAxis& axis, double v) {
    const double index = static_cast<double>(kLast) * (v - axis[0]) / (axis[kLast] - axis[0]);
    return std::clamp(index, 0.0, static_cast<double>(kSyrinxGridSize) - 1.0001);
}

} // namespace

SyrinxAxis syrinx_alphas() {
    SyrinxAxis a{};
    const double step = (0.6 - 0.07) / static_cast<double>(kLast);
    for (std::size_t i = 0; i < kSyrinxGridSize; ++i) a[i] = 0.07 + static_cast<double>(i) * step;
    return a;
}

SyrinxAxis syrinx_betas() {
    SyrinxAxis b{};
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) b[j] = static_cast<double>(j + 1) / 10.0;
    return b;
}

RawTable measure_syrinx_table() {
    RawTable raw;
    raw.alphas = syrinx_alphas();
    raw.betas = syrinx_betas();
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) {
        for (std::size_t i = 0; i < kSyrinxGridSize; ++i) {
            if (const auto cycle = measure_syrinx_cycle(raw.alphas[i], raw.betas[j])) {
                raw.T[j][i] = cycle->period;
                raw.lo[j][i] = cycle->lo;
                raw.hi[j][i] = cycle->hi;
            }
        }
    }
    return raw;
}

SyrinxTable fill_syrinx_table(const RawTable& raw) {
    SyrinxTable table;
    table.alphas = raw.alphas;
    table.betas = raw.betas;
    for (std::size_t j = 0; j < kSyrinxGridSize; ++j) {
        for (std::size_t i = kSyrinxGridSize; i-- > 0;) {
            const bool has_period = usable(raw.T[j][i]);
            if (has_period) {
                table.T[j][i] = *raw.T[j][i];
            } else if (i < kLast) {
                table.T[j][i] = table.T[j][i + 1];
            } else if (j < kLast && usable(raw.T[j + 1][i])) {
                table.T[j][i] = *raw.T[j + 1][i];
            } else {
                table.T[j][i] = 10.0;
            }
            // A filled period brings its neighbour's extremes with it; an extreme missing beside
            // a measured period is filled the same way so no cell stays undefined.
            table.lo[j][i] =
                has_period && usable(raw.lo[j][i]) ? *raw.lo[j][i] : fill_extreme(table.lo[j], i, -1.0);
            table.hi[j][i] =
                has_period && usable(raw.hi[j][i]) ? *raw.hi[j][i] : fill_extreme(table.hi[j], i, 1.0);
        }
    }
    return table;
}

const SyrinxTable& syrinx_table() {
    static const SyrinxTable table = fill_syrinx_table(measure_syrinx_table());
    return table;
}

double bilinear(const SyrinxTable& table, const SyrinxGrid& grid, double alpha, double beta) {
    const double i = grid_index(table.alphas, alpha);
    const double j = grid_index(table.betas, beta);
    // Checked before the indices become integers: a NaN index would be undefined to convert.
    if (std::isnan(i) || std::isnan(j)) return std::numeric_limits<double>::quiet_NaN();
    const double i0 = std::floor(i);
    const double j0 = std::floor(j);
    const double fi = i - i0;
    const double fj = j - j0;
    const auto c = static_cast<std::size_t>(i0);
    const auto r = static_cast<std::size_t>(j0);
    return (1.0 - fj) * ((1.0 - fi) * grid[r][c] + fi * grid[r][c + 1]) +
           fj * ((1.0 - fi) * grid[r + 1][c] + fi * grid[r + 1][c + 1]);
}

} // namespace vocalith
