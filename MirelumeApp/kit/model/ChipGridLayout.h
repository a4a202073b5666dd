#pragma once
// The chip grid's adaptive columns: as many columns of at least `minimum` points as fit the width
// with 6 points between them, sharing the width, never fewer than one; options fill it row by row.
// Rows are built lazily, so the grid also says which rows a visible band needs.
#include <cstddef>

namespace MirelumeApp {

inline constexpr double kChipGridSpacing = 6;

struct GridCell {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct RowRange {
    int first = 0; // first row to build
    int end = 0;   // one past the last
    bool contains(int row) const { return row >= first && row < end; }
};

struct ChipGridLayout {
    int columns = 1;
    double columnWidth = 0;
    double offeredWidth = 0;

    // The columns' total width; wider than offered when one column of `minimum` does not fit.
    double contentWidth() const;
    // Left edge of the first column: the columns are centred in the offered width.
    double originX() const;
    int rowCount(std::size_t optionCount) const;
    double height(std::size_t optionCount, double rowHeight) const;
    GridCell cell(std::size_t index, double rowHeight) const;
    // Rows meeting the band [top, bottom) in grid coordinates, plus `margin` rows on each side (those
    // about to scroll in).
    RowRange rowsFor(double top, double bottom, double rowHeight, std::size_t optionCount,
                     int margin = 1) const;
};

ChipGridLayout chipGridLayout(double width, double minimum);

} // namespace MirelumeApp
