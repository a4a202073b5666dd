/*
 * Keeps a coarse map of the frost grid, one byte for each 64-texel tile, so that work can be
 * confined to the tiles strokes have touched. A reset sizes the map for a grid and empties it;
 * after that, marking only adds tiles, and reading the runs leaves them set, so the map grows
 * until the next reset. Triangles arrive in grid UV, are widened to whole tiles, and go back out
 * as UV rectangles.
 */
#include "visualizers/FrostMeltTiles.h"

#include <algorithm>
#include <cmath>

namespace MirelumeApp {

// Rounds up so a partial tile at the right or bottom edge counts: 100 texels give (100 + 63) / 64
// = 2 columns.
void FrostMeltTiles::reset(FrostGrid grid) {
    grid_ = grid;
    columns_ = std::max(0, (grid.width + tileTexels - 1) / tileTexels);
    rows_ = std::max(0, (grid.height + tileTexels - 1) / tileTexels);
    marked_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0);
}

bool FrostMeltTiles::marked(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return false;
    return marked_[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                   static_cast<std::size_t>(column)] != 0;
}

void FrostMeltTiles::mark(std::span<const FrostDepositVertex> triangles) {
    // With no tiles the clamp below would have an upper bound of -1, under its lower bound.
    if (columns_ == 0 || rows_ == 0) return;
    const float w = static_cast<float>(grid_.width), h = static_cast<float>(grid_.height);
    // Clamps while still a float, so a far-off coordinate lands on an edge tile and the cast to
    // int stays in range.
    const auto tile = [](float texel, int count) {
        const float t = std::floor(texel / static_cast<float>(tileTexels));
        return static_cast<int>(std::clamp(t, 0.0f, static_cast<float>(count - 1)));
    };
    for (std::size_t v = 0; v + 3 <= triangles.size(); v += 3) {
        bool finite = true;
        for (std::size_t i = 0; i < 3; ++i)
            finite = finite && std::isfinite(triangles[v + i].x) && std::isfinite(triangles[v + i].y);
        if (!finite) {
            // Where such a triangle lands is anyone's guess: every tile, rather than leave ice
            // unmelted.
            std::fill(marked_.begin(), marked_.end(), 1);
            continue;
        }
        float x0 = triangles[v].x, x1 = x0, y0 = triangles[v].y, y1 = y0;
        for (std::size_t i = 1; i < 3; ++i) {
            x0 = std::min(x0, triangles[v + i].x);
            x1 = std::max(x1, triangles[v + i].x);
            y0 = std::min(y0, triangles[v + i].y);
            y1 = std::max(y1, triangles[v + i].y);
        }
        // The extra texel matters at tile borders: on a 2048 grid an edge at u = 0.5 is texel
        // 1024, and 1023 to 1025 marks columns 15 and 16.
        const int c0 = tile(x0 * w - 1.0f, columns_), c1 = tile(x1 * w + 1.0f, columns_);
        const int r0 = tile(y0 * h - 1.0f, rows_), r1 = tile(y1 * h + 1.0f, rows_);
        for (int r = r0; r <= r1; ++r)
            std::fill_n(marked_.begin() + static_cast<std::ptrdiff_t>(r) * columns_ + c0, c1 - c0 + 1, 1);
    }
}

std::vector<FrostMeltTiles::Run> FrostMeltTiles::runs() const {
    std::vector<Run> out;
    const float w = static_cast<float>(grid_.width), h = static_cast<float>(grid_.height);
    const auto u = [w](int texel) { return static_cast<float>(texel) / w; };
    const auto v = [h](int texel) { return static_cast<float>(texel) / h; };
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_;) {
            if (!marked(c, r)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < columns_ && marked(c, r)) ++c;
            // Here c is one past the run's last tile. The min stops a partial tile at the grid's
            // edge, so the far side is exactly 1 and not beyond it.
            out.push_back({u(start * tileTexels), v(r * tileTexels), u(std::min(c * tileTexels, grid_.width)),
                           v(std::min((r + 1) * tileTexels, grid_.height))});
        }
    return out;
}

} // namespace MirelumeApp
