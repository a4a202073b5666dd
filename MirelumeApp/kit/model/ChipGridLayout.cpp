/*
 * Turns an offered width and a minimum column width into a column count and width, then answers
 * every later geometry question from those stored numbers. The count stays at one or more, which
 * the divisions by it rely on. Cells, total height and visible rows share one pitch, row height
 * plus spacing, so they agree on where a row starts.
 */
#include "kit/model/ChipGridLayout.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {
namespace {

// More columns than any screen could show; keeps a zero minimum on a huge width finite.
constexpr double kMaxColumns = 4096;

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace

ChipGridLayout chipGridLayout(double width, double minimum) {
    ChipGridLayout g;
    const double w = std::max(0.0, finiteOr(width, 0.0));
    const double m = std::max(0.0, finiteOr(minimum, 0.0));
    // Adding one gap to the width lets each column count as minimum plus gap: width 200 and
    // minimum 60 give floor(206 / 66) = 3.
    const double fit = std::floor((w + kChipGridSpacing) / (m + kChipGridSpacing));
    g.columns = static_cast<int>(std::clamp(fit, 1.0, kMaxColumns));
    // When not even one column fits, the minimum wins: width 40 and minimum 60 keep 60, and
    // originX becomes -10.
    g.columnWidth = std::max((w - kChipGridSpacing * (g.columns - 1)) / g.columns, m);
    g.offeredWidth = w;
    return g;
}

double ChipGridLayout::contentWidth() const {
    return columns * columnWidth + kChipGridSpacing * (columns - 1);
}

double ChipGridLayout::originX() const { return (offeredWidth - contentWidth()) / 2; }

int ChipGridLayout::rowCount(std::size_t optionCount) const {
    // Rounds up in integers: 7 options in 3 columns give 9 / 3 = 3 rows, and none give 0.
    return static_cast<int>((optionCount + static_cast<std::size_t>(columns) - 1) /
                            static_cast<std::size_t>(columns));
}

double ChipGridLayout::height(std::size_t optionCount, double rowHeight) const {
    const int rows = rowCount(optionCount);
    return rows == 0 ? 0.0 : rows * rowHeight + (rows - 1) * kChipGridSpacing;
}

GridCell ChipGridLayout::cell(std::size_t index, double rowHeight) const {
    const auto column = static_cast<int>(index % static_cast<std::size_t>(columns));
    const auto row = static_cast<int>(index / static_cast<std::size_t>(columns));
    return {originX() + column * (columnWidth + kChipGridSpacing), row * (rowHeight + kChipGridSpacing),
            columnWidth, rowHeight};
}

RowRange ChipGridLayout::rowsFor(double top, double bottom, double rowHeight, std::size_t optionCount,
                                 int margin) const {
    const int rows = rowCount(optionCount);
    const double pitch = rowHeight + kChipGridSpacing;
    if (rows == 0 || !(pitch > 0) || !(bottom > top)) return {};
    const double first = std::floor(top / pitch);
    const double last = std::floor((bottom - 1e-9) / pitch); // a row starting exactly at `bottom` is out
    RowRange r;
    // Clamped as doubles, so a huge offset cannot overflow the int. With pitch 30, band 60 to 120
    // and margin 1, rows 1 up to but excluding 5 result.
    r.first = static_cast<int>(std::clamp(first - margin, 0.0, static_cast<double>(rows)));
    r.end = static_cast<int>(std::clamp(last + 1 + margin, 0.0, static_cast<double>(rows)));
    if (r.end < r.first) r.end = r.first;
    return r;
}

} // namespace MirelumeApp
