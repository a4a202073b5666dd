/*
 * Checks the picture comparison from the bottom up: reading luminance from pixel bytes, telling
 * flat frames from varied ones, then scoring two pictures or planes. The inputs are small enough
 * to work out by hand. filled makes a grey BGRA picture for the byte-level entry points, and plane
 * makes luminance samples directly where a test needs exact values.
 */
#include "export/replay/SSIM.h"

#include <gtest/gtest.h>

using namespace MirelumeApp::SSIM;

namespace {

media::BgraPicture filled(int width, int height, std::uint8_t grey) {
    media::BgraPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, grey);
    // Alpha stays opaque whatever the grey, so a black picture is not also a transparent one.
    for (std::size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
    return picture;
}

// Samples are stored row by row. The value is a plain function pointer, so the lambdas passed in
// cannot capture and must write out their constants.
GrayPlane plane(int width, int height, float (*value)(int x, int y)) {
    GrayPlane p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.samples.push_back(value(x, y));
    return p;
}

} // namespace

TEST(SSIM, LuminanceReadsBgraAndArgbAndNothingElse) {
    const std::uint8_t bgra[] = {30, 20, 10, 255}; // B G R A
    const std::uint8_t argb[] = {255, 10, 20, 30}; // A R G B
    const auto a = luminancePlane({bgra, 1, 1, 4, PixelFormat::bgra32});
    const auto b = luminancePlane({argb, 1, 1, 4, PixelFormat::argb32});
    ASSERT_TRUE(a && b);
    // Red 10, green 20 and blue 30 give 18.15 / 255, about 0.0712.
    EXPECT_NEAR(a->samples[0], (0.299 * 10 + 0.587 * 20 + 0.114 * 30) / 255.0, 1e-6);
    EXPECT_EQ(a->samples, b->samples);
    const float floats[4] = {1, 1, 1, 1};
    EXPECT_FALSE(
        luminancePlane({reinterpret_cast<const std::uint8_t*>(floats), 1, 1, 16, PixelFormat::rgbaFloat}));
    EXPECT_FALSE(luminancePlane(viewOf(media::BgraPicture{})));
    // Two pixels need 8 bytes, but the row stride is only 4.
    EXPECT_FALSE(luminancePlane({bgra, 2, 1, 4, PixelFormat::bgra32})) << "rows that do not fit";
}

TEST(SSIM, StatisticsFindFlatFramesByHalfALevel) {
    auto picture = filled(16, 16, 100);
    auto flat = frameStatistics(viewOf(picture));
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->isUniform());
    EXPECT_NEAR(flat->mean, 100.0 / 255.0, 1e-6);
    // A few pixels one level brighter stay flat; many pixels far apart do not.
    for (int i = 0; i < 4; ++i) picture.pixels[static_cast<std::size_t>(i) * 4u + 2] += 1;
    EXPECT_TRUE(frameStatistics(viewOf(picture))->isUniform());
    // Green goes from 100 to 200 in the upper eight rows, which lifts their luminance by 58.7
    // levels.
    for (std::size_t i = 0; i < picture.pixels.size() / 2; i += 4) picture.pixels[i + 1] = 200;
    EXPECT_FALSE(frameStatistics(viewOf(picture))->isUniform());
}

TEST(SSIM, Scores) {
    const auto grey = filled(32, 24, 128), black = filled(32, 24, 0), small = filled(16, 24, 128);
    EXPECT_NEAR(score(viewOf(grey), viewOf(grey)), 1.0, 1e-12);
    EXPECT_LT(score(viewOf(grey), viewOf(black)), 0.001);
    EXPECT_EQ(score(viewOf(grey), viewOf(small)), 0.0);
    // Equal planes still score 0 when they are a single pixel.
    EXPECT_EQ(score(plane(1, 1, [](int, int) { return 0.5f; }), plane(1, 1, [](int, int) { return 0.5f; })),
              0.0);

    // A 10 × 10 plane has four windows (8 × 8, 8 × 2, 2 × 8, 2 × 2): changing only the 2 × 2 corner
    // gives the mean of three perfect windows and the corner's own score.
    auto ramp = [](int x, int y) { return static_cast<float>(x + 10 * y) / 100.0f; };
    // At (8, 8) the ramp gives 0.88 and this gives 0.36; outside the corner the two are equal.
    auto changed = [](int x, int y) {
        return x >= 8 && y >= 8 ? 1.0f - static_cast<float>(x * y) / 100.0f
                                : static_cast<float>(x + 10 * y) / 100.0f;
    };
    const GrayPlane cornerA =
        plane(2, 2, [](int x, int y) { return static_cast<float>(x + 8 + 10 * (y + 8)) / 100.0f; });
    const GrayPlane cornerB =
        plane(2, 2, [](int x, int y) { return 1.0f - static_cast<float>((x + 8) * (y + 8)) / 100.0f; });
    const double corner = score(cornerA, cornerB);
    // A corner score near 1 would make the mean below near 1 under other weightings too.
    EXPECT_LT(corner, 0.99);
    // Windows count equally whatever their size; weighting by pixels would give (96 + 4 × corner)
    // / 100 instead.
    EXPECT_NEAR(score(plane(10, 10, ramp), plane(10, 10, changed)), (3.0 + corner) / 4.0, 1e-9);
}
