// Which tiles of the frost grid the melt passes over: every texel a stroke triangle can touch
// lies in a marked tile, and the marked tiles come back as runs along each row.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "visualizers/FrostMeltTiles.h"

using namespace MirelumeApp;

namespace {

// A triangle given in texels of a grid of this size, as the deposit's grid UV.
std::vector<FrostDepositVertex> triangle(FrostGrid grid, float x0, float y0, float x1, float y1, float x2,
                                         float y2) {
    const float w = static_cast<float>(grid.width), h = static_cast<float>(grid.height);
    return {{x0 / w, y0 / h, 1, 1}, {x1 / w, y1 / h, -1, 1}, {x2 / w, y2 / h, 1, 1}};
}

std::vector<FrostMeltTiles::Run> runsInTexels(const FrostMeltTiles& tiles) {
    std::vector<FrostMeltTiles::Run> out;
    const float w = static_cast<float>(tiles.grid().width), h = static_cast<float>(tiles.grid().height);
    for (const auto& r : tiles.runs())
        out.push_back(
            {std::round(r[0] * w), std::round(r[1] * h), std::round(r[2] * w), std::round(r[3] * h)});
    return out;
}

} // namespace

TEST(FrostMeltTiles, ATriangleMarksTheTilesUnderItsBoxAndATexelAround) {
    const FrostGrid grid{2048, 1216};
    struct Case {
        const char* what;
        float x0, y0, x1, y1, x2, y2;
        std::vector<FrostMeltTiles::Run> runs; // in texels
    };
    const Case cases[] = {
        {"inside one tile", 70, 70, 90, 72, 80, 100, {{64, 64, 128, 128}}},
        {"across a column border", 120, 70, 140, 72, 130, 100, {{64, 64, 192, 128}}},
        {"a texel short of a border reaches it", 70, 70, 127.5f, 72, 80, 100, {{64, 64, 192, 128}}},
        {"across a row border", 70, 120, 90, 140, 80, 125, {{64, 64, 128, 128}, {64, 128, 128, 192}}},
        {"outside the grid: the edge tiles", -50, -50, -10, -20, -30, -5, {{0, 0, 64, 64}}},
        {"the last, partial row and column", 2040, 1210, 2047, 1215, 2045, 1212, {{1984, 1152, 2048, 1216}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrostMeltTiles tiles;
        tiles.reset(grid);
        EXPECT_EQ(tiles.columns(), 32);
        EXPECT_EQ(tiles.rows(), 19);
        tiles.mark(triangle(grid, c.x0, c.y0, c.x1, c.y1, c.x2, c.y2));
        EXPECT_EQ(runsInTexels(tiles), c.runs);
    }
}

TEST(FrostMeltTiles, MarkedTilesComeBackAsRunsAlongEachRowUntilTheNextReset) {
    const FrostGrid grid{1024, 608};
    FrostMeltTiles tiles;
    tiles.reset(grid);
    EXPECT_TRUE(tiles.runs().empty());
    std::vector<FrostDepositVertex> strokes = triangle(grid, 10, 10, 20, 12, 15, 20);
    for (const auto& v : triangle(grid, 200, 10, 260, 12, 230, 20)) strokes.push_back(v);
    for (const auto& v : triangle(grid, 10, 300, 20, 302, 15, 310)) strokes.push_back(v);
    // A trailing vertex that makes no triangle is ignored.
    strokes.push_back(triangle(grid, 600, 600, 600, 600, 600, 600)[0]);
    tiles.mark(strokes);
    EXPECT_EQ(runsInTexels(tiles),
              (std::vector<FrostMeltTiles::Run>{{0, 0, 64, 64}, {192, 0, 320, 64}, {0, 256, 64, 320}}));
    // Filling the gap on the top row joins its runs.
    tiles.mark(triangle(grid, 70, 10, 130, 12, 100, 20));
    EXPECT_EQ(runsInTexels(tiles), (std::vector<FrostMeltTiles::Run>{{0, 0, 320, 64}, {0, 256, 64, 320}}));
    tiles.reset(grid);
    EXPECT_TRUE(tiles.runs().empty());
    EXPECT_FALSE(tiles.marked(0, 0));
}

TEST(FrostMeltTiles, AVertexThatIsNotANumberMarksEveryTile) {
    const FrostGrid grid{256, 256};
    FrostMeltTiles tiles;
    tiles.reset(grid);
    auto t = triangle(grid, 10, 10, 20, 12, 15, 20);
    t[1].x = std::numeric_limits<float>::quiet_NaN();
    tiles.mark(t);
    EXPECT_EQ(runsInTexels(tiles),
              (std::vector<FrostMeltTiles::Run>{
                  {0, 0, 256, 64}, {0, 64, 256, 128}, {0, 128, 256, 192}, {0, 192, 256, 256}}));
    FrostMeltTiles none;
    none.mark(t); // never sized: nothing to mark
    EXPECT_TRUE(none.runs().empty());
}
