/*
 * Computes sizes and positions for knobs, bands and playhead controls from already measured sizes
 * and a width, without touching a widget. Each layout answers in two passes: `sizeThatFits`
 * reports the room needed for a proposed width, and `place` turns the final bounds into one
 * placement per item, in input order. Nothing is stored between the passes, so both rerun the same
 * line-break or grid rule and must use the same gaps. The flows wrap items at their own widths,
 * while the two head grids share one rule that gives equal cells.
 */
#include "panels/particles/model/CloudLayouts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MirelumeApp::CloudLayouts {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Used by both passes of the desktop grid; a different value in either would make the rows miss
// the reported height.
constexpr double kDesktopRowGap = 8;

// A missing width becomes infinity, so no line ever overflows and the flows stay on one line.
double maxWidthOf(std::optional<double> width) {
    const std::optional<double> w = usableWidth(width);
    return w ? *w : kInfinity;
}

double tallest(const std::vector<Size>& sizes, const std::vector<std::size_t>& line) {
    double h = 0;
    for (std::size_t i : line) h = std::max(h, sizes[i].height);
    return h;
}

double tallest(const std::vector<Size>& sizes) {
    double h = 0;
    for (const Size& s : sizes) h = std::max(h, s.height);
    return h;
}

double widest(const std::vector<Size>& sizes) {
    double w = 0;
    for (const Size& s : sizes) w = std::max(w, s.width);
    return w;
}

// Rounds up, so a partly filled last row still counts: 6 cells in 4 columns give (6 + 3) / 4 = 2
// rows. The zero test guards the division.
std::size_t rowsOf(std::size_t n, std::size_t columns) {
    return columns == 0 ? 0 : (n + columns - 1) / columns;
}

// The grid rule both head layouts share; only the minimum cell and the two-column test differ.
GridMetrics gridMetrics(const std::vector<Size>& sizes, std::optional<double> width, double gap,
                        double minimumCell, bool wholeCellsDecide) {
    const std::optional<double> W = usableWidth(width);
    const std::size_t n = sizes.size();
    // One cell width serves the whole grid, so the widest control sets it, but never below the
    // layout's minimum.
    const double c = std::max(minimumCell, widest(sizes));
    // Width of everything on a single row. The count is unsigned, so `n - 1` needs the zero case
    // to avoid wrapping to a huge gap total.
    const double R = static_cast<double>(n) * c + gap * static_cast<double>(n == 0 ? 0 : n - 1);
    GridMetrics m;
    if (!W || *W >= R) {
        // At least one column even for no controls, because the column count is later used as a
        // divisor.
        m.columns = std::max<std::size_t>(n, 1);
    } else if (wholeCellsDecide) {
        // k cells need k * c + (k - 1) * gap, so this quotient tells how many whole cells fit.
        // With c 60 and gap 8, a width of 120 gives 128 / 68, below 2, hence one column; 300 gives
        // about 4.5, still capped at two.
        m.columns = std::floor((gap + *W) / (gap + c)) >= 2 ? 2 : 1;
    } else {
        // Two columns are kept however narrow the width is. With c 54, gap 8 and a width of 100,
        // the grid comes out 116 wide, more than was proposed.
        m.columns = n >= 2 ? 2 : 1;
    }
    const double A = W ? *W : R;
    const double columns = static_cast<double>(m.columns);
    // Spare width is shared equally between the columns, but a cell never shrinks below c. With no
    // width given, A equals R and the cells come out exactly c wide.
    m.cellWidth = std::max(c, (A - gap * (columns - 1)) / columns);
    m.rowHeight = tallest(sizes);
    return m;
}

// Fills row by row, left to right. Each control receives the full cell size, not its measured one,
// so columns and rows line up.
std::vector<Placement> gridPlace(const Rect& bounds, const std::vector<Size>& sizes, const GridMetrics& m,
                                 double gap, double rowGap) {
    std::vector<Placement> out;
    out.reserve(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double column = static_cast<double>(i % m.columns);
        const double row = static_cast<double>(i / m.columns);
        out.push_back({bounds.x + column * (m.cellWidth + gap),
                       bounds.y + row * (m.rowHeight + rowGap),
                       {m.cellWidth, m.rowHeight}});
    }
    return out;
}

} // namespace

// NaN counts as no width, since every comparison with it is false and the break and column tests
// would then decide arbitrarily. Infinity passes through unchanged.
std::optional<double> usableWidth(std::optional<double> width) {
    if (!width || std::isnan(*width)) return std::nullopt;
    return width;
}

// ---- KnobFlow ----

Lines KnobFlow::lineBreaks(double maxWidth, const std::vector<Size>& sizes) const {
    Lines lines;
    std::vector<std::size_t> current;
    double x = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double w = sizes[i].width;
        // The first knob on a line is taken without a width test, so a knob wider than the limit
        // gets its own line and no line is ever empty. With spacing 10, a limit of 115 and three
        // knobs of 50, x goes 50, 110, then 170 overflows: lines {0, 1} and {2}.
        if (current.empty()) {
            current.push_back(i);
            x = w;
        } else if (x + spacing + w > maxWidth) {
            lines.push_back(std::move(current));
            current = {i};
            x = w;
        } else {
            current.push_back(i);
            x += spacing + w;
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// Reports the widest line actually used, not the proposed width. Lines are never empty, so
// `line.size() - 1` cannot wrap.
Size KnobFlow::totalSize(double maxWidth, const std::vector<Size>& sizes) const {
    const Lines lines = lineBreaks(maxWidth, sizes);
    if (lines.empty()) return {};
    double width = 0;
    double height = 0;
    for (const auto& line : lines) {
        double w = spacing * static_cast<double>(line.size() - 1);
        for (std::size_t i : line) w += sizes[i].width;
        width = std::max(width, w);
        height += tallest(sizes, line);
    }
    height += lineSpacing * static_cast<double>(lines.size() - 1);
    return {width, height};
}

std::vector<double> KnobFlow::verticalOffsets(double maxWidth, const std::vector<Size>& sizes) const {
    std::vector<double> offsets(sizes.size(), 0.0);
    double top = 0;
    for (const auto& line : lineBreaks(maxWidth, sizes)) {
        const double h = tallest(sizes, line);
        // Aligns knobs to the bottom of their line: heights 60 and 44 on the first line give
        // offsets 0 and 16.
        for (std::size_t i : line) offsets[i] = top + h - sizes[i].height;
        top += h + lineSpacing;
    }
    return offsets;
}

Size KnobFlow::sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& sizes) const {
    return totalSize(maxWidthOf(proposedWidth), sizes);
}

std::vector<Placement> KnobFlow::place(const Rect& bounds, const std::vector<Size>& sizes) const {
    const double maxWidth = maxWidthOf(bounds.width);
    // The offsets must come from the same width as the breaks below, or a knob would get the
    // height of another line.
    const std::vector<double> offsets = verticalOffsets(maxWidth, sizes);
    std::vector<Placement> out(sizes.size());
    for (const auto& line : lineBreaks(maxWidth, sizes)) {
        double x = bounds.x;
        for (std::size_t i : line) {
            out[i] = {x, bounds.y + offsets[i], sizes[i]};
            x += sizes[i].width + spacing;
        }
    }
    return out;
}

// ---- BandFlow ----

Lines BandFlow::lineBreaks(double maxWidth, const std::vector<Size>& sizes) const {
    // Leading bands are split off one at a time until all the remaining ones fit together, so only
    // the last line can hold several. With spacing 10, a limit of 400 and widths 300, 200 and 150,
    // the total 670 is too wide, but the last two take 360: lines {0} and {1, 2}.
    Lines lines;
    std::size_t first = 0;
    while (first < sizes.size()) {
        const std::size_t remaining = sizes.size() - first;
        double together = spacing * static_cast<double>(remaining - 1);
        for (std::size_t i = first; i < sizes.size(); ++i) together += sizes[i].width;
        // A single remaining band ends the loop even when it is too wide, as there is nothing left
        // to split.
        if (remaining == 1 || together <= maxWidth) {
            std::vector<std::size_t> last;
            for (std::size_t i = first; i < sizes.size(); ++i) last.push_back(i);
            lines.push_back(std::move(last));
            break;
        }
        lines.push_back({first});
        ++first;
    }
    return lines;
}

Size BandFlow::sideBySideSize(const std::vector<Size>& sizes) const {
    if (sizes.empty()) return {};
    double width = spacing * static_cast<double>(sizes.size() - 1);
    for (const Size& s : sizes) width += s.width;
    return {width, tallest(sizes)};
}

// A band alone on its line takes its height from `soloHeights`, because at the full width its
// content may need another height than the measured one. Bands sharing a line use the tallest
// measured height.
std::vector<double> BandFlow::lineHeights(const Lines& lines, const std::vector<Size>& sizes,
                                          const std::vector<double>& soloHeights) const {
    std::vector<double> heights;
    heights.reserve(lines.size());
    for (const auto& line : lines) {
        if (line.size() == 1)
            heights.push_back(soloHeights[line.front()]);
        else
            heights.push_back(tallest(sizes, line));
    }
    return heights;
}

Size BandFlow::sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& sizes,
                            const ConstrainedHeight& constrained) const {
    const double maxWidth = maxWidthOf(proposedWidth);
    if (sizes.empty()) return {};
    const Lines lines = lineBreaks(maxWidth, sizes);
    // One line keeps the bands' natural widths, and the constrained heights are not asked for. An
    // unlimited width always ends here, so the stacked result below never reports an infinite
    // width.
    if (lines.size() == 1) return sideBySideSize(sizes);
    std::vector<double> solo(sizes.size());
    // Without a callback the measured height stands in for the constrained one.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        solo[i] = constrained ? constrained(i, maxWidth) : sizes[i].height;
    double height = lineSpacing * static_cast<double>(lines.size() - 1);
    for (double h : lineHeights(lines, sizes, solo)) height += h;
    return {maxWidth, height};
}

std::vector<Placement> BandFlow::place(const Rect& bounds, const std::vector<Size>& sizes,
                                       const ConstrainedHeight& constrained) const {
    const double maxWidth = maxWidthOf(bounds.width);
    const Lines lines = lineBreaks(maxWidth, sizes);
    std::vector<double> solo(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
        solo[i] = constrained ? constrained(i, maxWidth) : sizes[i].height;
    const std::vector<double> heights = lineHeights(lines, sizes, solo);
    std::vector<Placement> out(sizes.size());
    double y = bounds.y;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const auto& line = lines[l];
        // A lone band is stretched to the full width only when the bands are stacked. A sole band
        // on the only line keeps its measured size, matching what `sizeThatFits` reports for one
        // line.
        if (lines.size() > 1 && line.size() == 1) {
            out[line.front()] = {bounds.x, y, {bounds.width, heights[l]}};
        } else {
            double x = bounds.x;
            for (std::size_t i : line) {
                // Bands on a shared line are aligned at the top, unlike the knobs of `KnobFlow`.
                out[i] = {x, y, sizes[i]};
                x += sizes[i].width + spacing;
            }
        }
        y += heights[l] + lineSpacing;
    }
    return out;
}

// ---- the head grids ----

GridMetrics DesktopHeadKnobLayout::metrics(const std::vector<Size>& sizes,
                                           std::optional<double> width) const {
    return gridMetrics(sizes, width, gap, 54, false);
}

Size DesktopHeadKnobLayout::sizeThatFits(std::optional<double> proposedWidth,
                                         const std::vector<Size>& sizes) const {
    const GridMetrics m = metrics(sizes, proposedWidth);
    const std::size_t rows = rowsOf(sizes.size(), m.columns);
    const double columns = static_cast<double>(m.columns);
    // No controls still report one cell of width, at least 54, with zero height; the row count is
    // tested so that `rows - 1` cannot wrap.
    return {m.cellWidth * columns + gap * (columns - 1),
            m.rowHeight * static_cast<double>(rows) +
                kDesktopRowGap * static_cast<double>(rows == 0 ? 0 : rows - 1)};
}

std::vector<Placement> DesktopHeadKnobLayout::place(const Rect& bounds,
                                                    const std::vector<Size>& sizes) const {
    return gridPlace(bounds, sizes, metrics(sizes, bounds.width), gap, kDesktopRowGap);
}

GridMetrics IPadStudioHeadKnobLayout::metrics(const std::vector<Size>& sizes,
                                              std::optional<double> width) const {
    return gridMetrics(sizes, width, gap, 60, true);
}

Size IPadStudioHeadKnobLayout::sizeThatFits(std::optional<double> proposedWidth,
                                            const std::vector<Size>& sizes) const {
    // Needed before the arithmetic below: with no controls there are zero rows, and the unsigned
    // `rows - 1` would wrap.
    if (sizes.empty()) return {};
    const GridMetrics m = metrics(sizes, proposedWidth);
    const std::size_t rows = rowsOf(sizes.size(), m.columns);
    const double columns = static_cast<double>(m.columns);
    return {m.cellWidth * columns + gap * (columns - 1),
            m.rowHeight * static_cast<double>(rows) + gap * static_cast<double>(rows - 1)};
}

std::vector<Placement> IPadStudioHeadKnobLayout::place(const Rect& bounds,
                                                       const std::vector<Size>& sizes) const {
    if (sizes.empty()) return {};
    return gridPlace(bounds, sizes, metrics(sizes, bounds.width), gap, gap);
}

} // namespace MirelumeApp::CloudLayouts
