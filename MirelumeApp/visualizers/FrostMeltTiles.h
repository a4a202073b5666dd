#pragma once
// Which tiles of the frost grid hold frost. Both grids of the pair start cleared to the same empty
// texels (no ice, the age at its ceiling), which the melt leaves exactly as they are, and only
// deposited strokes put ice anywhere. So the melt need only run over the tiles some stroke has
// reached since the last clear: everywhere else both grids already hold what it would write.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "visualizers/FrostPlanner.h"

namespace MirelumeApp {

class FrostMeltTiles {
public:
    static constexpr int tileTexels = 64;
    // Rows of consecutive marked tiles, in grid UV: x0, y0, x1, y1 (y down, as the deposit's).
    using Run = std::array<float, 4>;

    // Every tile clean, for a grid of this size.
    void reset(FrostGrid grid);
    // Marks the tiles under each triangle's bounding box (three vertices a triangle, grid UV), one
    // texel wider on every side; a triangle with a coordinate that is not a number marks them all.
    void mark(std::span<const FrostDepositVertex> triangles);
    // The marked tiles as runs along each row of tiles, top row first.
    std::vector<Run> runs() const;

    FrostGrid grid() const { return grid_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool marked(int column, int row) const;

private:
    FrostGrid grid_;
    int columns_ = 0, rows_ = 0;
    std::vector<std::uint8_t> marked_;
};

} // namespace MirelumeApp
