// The renderers' text rasteriser over the built-in fonts: the glyph box, tracking, coverage drawn
// where the box says and clipped at the bitmap's edges, and what it refuses.
#include "visualizers/VizTextRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace MirelumeApp;

TEST(VizTextRaster, TheBoxFollowsTheGlyphsAndTheTracking) {
    const auto plain = VizTextRaster::make(VizFontFace::interSemiBold, 22, 0);
    const auto tracked = VizTextRaster::make(VizFontFace::interSemiBold, 22, 10);
    ASSERT_TRUE(plain && tracked);
    EXPECT_EQ(plain->measure(""), VizTextBox{});
    EXPECT_EQ(plain->measure("   "), VizTextBox{}); // spaces advance but show nothing

    const VizTextBox h = plain->measure("H");
    EXPECT_GE(h.left, 0);
    EXPECT_LT(h.top, 0); // capitals stand above the baseline
    EXPECT_GE(h.height, 15);
    EXPECT_LE(h.height, 18);
    // Three glyphs: two tracking steps between them, give or take the outward rounding.
    const int widthPlain = plain->measure("HHH").width, widthTracked = tracked->measure("HHH").width;
    EXPECT_NEAR(widthTracked - widthPlain, 20, 1);
    // A leading space moves the box, not its size.
    const VizTextBox spaced = plain->measure(" H");
    EXPECT_GT(spaced.left, h.left);
    EXPECT_NEAR(spaced.width, h.width, 1);

    const auto mono = VizTextRaster::make(VizFontFace::monoBold, 22, 0);
    ASSERT_TRUE(mono);
    EXPECT_NEAR(mono->measure("i.i").width, mono->measure("WWW").width, 4); // monospaced
    // Malformed UTF-8 still measures (as the replacement glyph), without reading past the text.
    EXPECT_NO_FATAL_FAILURE(plain->measure(std::string_view("A\xC3", 2)));
    EXPECT_NO_FATAL_FAILURE(plain->measure(std::string_view("\xF0\x9F", 2)));
}

TEST(VizTextRaster, CoverageLandsInTheBoxAndIsClipped) {
    const auto raster = VizTextRaster::make(VizFontFace::interSemiBold, 22, 1.98);
    ASSERT_TRUE(raster);
    const VizTextBox box = raster->measure("DELAY");
    constexpr int W = 200, H = 40;
    std::vector<std::uint8_t> bitmap(W * H, 0);
    raster->draw("DELAY", bitmap, W, H, 10, 5);
    int outside = 0, inside = 0, full = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int v = bitmap[static_cast<std::size_t>(y * W + x)];
            const bool in = x >= 10 && x < 10 + box.width && y >= 5 && y < 5 + box.height;
            (in ? inside : outside) += v > 0;
            full += v == 255;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, box.width * box.height / 5);
    EXPECT_GT(full, 0); // stems are fully covered
    // The box's edges are reached: its first and last columns and rows carry ink.
    const auto columnInk = [&](int x) {
        int sum = 0;
        for (int y = 0; y < H; ++y) sum += bitmap[static_cast<std::size_t>(y * W + x)];
        return sum;
    };
    EXPECT_GT(columnInk(10), 0);
    EXPECT_GT(columnInk(10 + box.width - 1), 0);

    // Half off every edge: what falls outside is dropped, the guard bytes around stay untouched.
    std::vector<std::uint8_t> guarded(16 + 30 * 12 + 16, 7);
    std::span<std::uint8_t> inner(guarded.data() + 16, 30 * 12);
    std::fill(inner.begin(), inner.end(), 0);
    for (const auto& [x, y] : {std::pair{-20, -8}, std::pair{20, 6}, std::pair{-5, 8}, std::pair{25, -10}})
        raster->draw("WWW", inner, 30, 12, x, y);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(guarded[static_cast<std::size_t>(i)], 7);
        EXPECT_EQ(guarded[guarded.size() - 1 - static_cast<std::size_t>(i)], 7);
    }
    EXPECT_GT(std::accumulate(inner.begin(), inner.end(), 0), 0);
    // A bitmap smaller than its stated size is not touched.
    std::vector<std::uint8_t> small(10, 0);
    raster->draw("W", small, 30, 12, 0, 0);
    EXPECT_EQ(small, std::vector<std::uint8_t>(10, 0));
}

TEST(VizTextRaster, RefusesSizesItCannotDraw) {
    for (double size : {0.0, -3.0, std::nan(""), 1e9})
        EXPECT_EQ(VizTextRaster::make(VizFontFace::interSemiBold, size, 0), nullptr) << size;
    EXPECT_EQ(VizTextRaster::make(VizFontFace::interSemiBold, 12, std::nan("")), nullptr);
}

} // namespace
