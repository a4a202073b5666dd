#pragma once
// The four containers of the particles panel as plain arithmetic: given the sizes the subviews
// report (their ideal size and, for `BandFlow`, their height at a given width), each returns its own
// size for a proposed width and the top-left corner and proposed size of every subview inside a
// bounds rectangle. Subviews keep their order; only widths are ever looked at. A width that is not
// a number counts as unspecified, so nothing is placed at a not-a-number coordinate.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace MirelumeApp::CloudLayouts {

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
struct Placement {
    double x = 0;
    double y = 0;
    Size proposal;
    bool operator==(const Placement&) const = default;
};
using Lines = std::vector<std::vector<std::size_t>>;
// The height a subview needs at a width (the subview's index, the width).
using ConstrainedHeight = std::function<double(std::size_t, double)>;

// An unspecified width stays unspecified, and so does one that is not a number.
std::optional<double> usableWidth(std::optional<double> width);

// The knobs of one group, wrapping like words.
struct KnobFlow {
    double spacing = 10;
    double lineSpacing = 8;

    Lines lineBreaks(double maxWidth, const std::vector<Size>& sizes) const;
    Size totalSize(double maxWidth, const std::vector<Size>& sizes) const;
    std::vector<double> verticalOffsets(double maxWidth, const std::vector<Size>& sizes) const;
    Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& sizes) const;
    std::vector<Placement> place(const Rect& bounds, const std::vector<Size>& sizes) const;
};

// The knob groups: side by side when all fit, otherwise peeled off from the front into full-width
// rows.
struct BandFlow {
    double spacing = 16;
    double lineSpacing = 10;

    Lines lineBreaks(double maxWidth, const std::vector<Size>& sizes) const;
    Size sideBySideSize(const std::vector<Size>& sizes) const;
    std::vector<double> lineHeights(const Lines& lines, const std::vector<Size>& sizes,
                                    const std::vector<double>& soloHeights) const;
    Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& sizes,
                      const ConstrainedHeight& constrained) const;
    std::vector<Placement> place(const Rect& bounds, const std::vector<Size>& sizes,
                                 const ConstrainedHeight& constrained) const;
};

struct GridMetrics {
    std::size_t columns = 1;
    double cellWidth = 0;
    double rowHeight = 0;
};

// One playhead's knob cluster: one row when it fits, else two columns (rows 8 apart).
struct DesktopHeadKnobLayout {
    double gap = 5;

    GridMetrics metrics(const std::vector<Size>& sizes, std::optional<double> width) const;
    Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& sizes) const;
    std::vector<Placement> place(const Rect& bounds, const std::vector<Size>& sizes) const;
};

// The same grid with cells of at least 60 and the gap between rows as well.
struct IPadStudioHeadKnobLayout {
    double gap = 8;

    GridMetrics metrics(const std::vector<Size>& sizes, std::optional<double> width) const;
    Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Size>& sizes) const;
    std::vector<Placement> place(const Rect& bounds, const std::vector<Size>& sizes) const;
};

} // namespace MirelumeApp::CloudLayouts
