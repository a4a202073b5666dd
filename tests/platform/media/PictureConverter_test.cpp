/*
 * Checks a BGRA to planar 4:2:0 YCbCr converter against known colours, against a floating-point
 * BT.709 calculation and for how it treats frames that are still in use. The helpers build a
 * picture, run it through a fresh converter and copy the resulting planes into plain vectors, so
 * that comparisons depend neither on row padding nor on the converter still existing. The last
 * test keeps one converter over several calls instead, because the handling of held frames only
 * shows there.
 */
#include "PictureConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Planes {
    int width = 0, height = 0;
    std::vector<std::uint8_t> y, cb, cr;
};

// Packs each plane without gaps, so a sample sits at row * width + column, the index the tests
// use.
Planes copyOut(const AVFrame& frame) {
    Planes planes;
    planes.width = frame.width;
    planes.height = frame.height;
    auto plane = [&](int index, int w, int h) {
        std::vector<std::uint8_t> bytes;
        for (int row = 0; row < h; ++row) {
            // Rows are linesize bytes apart, which may be more than the visible width, so each row
            // is copied on its own and any padding is left out.
            const std::uint8_t* line =
                frame.data[index] + static_cast<std::ptrdiff_t>(row) * frame.linesize[index];
            bytes.insert(bytes.end(), line, line + w);
        }
        return bytes;
    };
    planes.y = plane(0, frame.width, frame.height);
    // Chroma has half the width and height: a 66 x 34 picture gives planes of 33 x 17. The
    // division drops an odd column or row, so the tests keep to even sizes.
    planes.cb = plane(1, frame.width / 2, frame.height / 2);
    planes.cr = plane(2, frame.width / 2, frame.height / 2);
    return planes;
}

// Returns empty planes with zero width when creation or conversion fails. Callers must check a
// size first, as loops over empty planes would pass without comparing anything.
Planes convert(const std::shared_ptr<const media::BgraPicture>& picture, int threads) {
    auto converter = media::PictureConverter::create(picture->width, picture->height, threads);
    if (!converter) return {};
    AVFrame* frame = nullptr;
    if (converter->convert(picture, &frame) < 0 || !frame) return {};
    // The samples are copied here, before the local converter is destroyed on return.
    return copyOut(*frame);
}

// Colour everywhere, changing within every 2 × 2 block, in all three channels.
std::shared_ptr<media::BgraPicture> texture(int width, int height) {
    auto picture = media::BgraPicture::make(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &picture->pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // Each channel gets its own slope: blue moves by 0.37 per column and 0.69 per row, red
            // by 1.11 and 0.23. The sine is scaled to 0 to 255, so the cast cannot wrap.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(
                    std::lround(127.5 + 127.5 * std::sin(0.37 * x * (1 + c) + 0.23 * y * (3 - c))));
            p[3] = 255;
        }
    return picture;
}

// BT.709 at limited range: Y' 16–235, Cb and Cr 16–240 around 128.
struct Exact {
    double y, cb, cr;
};
// The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which bring both colour differences to a
// range of -0.5 to 0.5. Pure red gives Y' 16 + 219 * 0.2126 = 62.6, Cb 128 - 25.7 = 102.3 and Cr
// 128 + 112 = 240, which round to the 63, 102 and 240 expected below.
Exact bt709(double r, double g, double b) {
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {16.0 + 219.0 * luma / 255.0, 128.0 + 224.0 * (b - luma) / 1.8556 / 255.0,
            128.0 + 224.0 * (r - luma) / 1.5748 / 255.0};
}

} // namespace

TEST(PictureConverter, SolidColoursGetTheirBt709LimitedRangeValues) {
    struct Case {
        const char* name;
        std::uint8_t b, g, r;
        int y, cb, cr;
    };
    const Case cases[] = {
        {"white", 255, 255, 255, 235, 128, 128}, {"black", 0, 0, 0, 16, 128, 128},
        {"red", 0, 0, 255, 63, 102, 240},        {"green", 0, 255, 0, 173, 42, 26},
        {"blue", 255, 0, 0, 32, 240, 118},       {"the clear colour", 15, 10, 9, 25, 130, 127},
    };
    for (const auto& c : cases) {
        auto picture = media::BgraPicture::make(16, 8);
        for (std::size_t i = 0; i < picture->pixels.size(); i += 4) {
            picture->pixels[i] = c.b;
            picture->pixels[i + 1] = c.g;
            picture->pixels[i + 2] = c.r;
            picture->pixels[i + 3] = 255;
        }
        const Planes planes = convert(picture, 1);
        // Catches a failed conversion, whose empty planes would let the three loops below succeed.
        ASSERT_EQ(planes.y.size(), 16u * 8u) << c.name;
        for (auto value : planes.y) ASSERT_EQ(value, c.y) << c.name;
        for (auto value : planes.cb) ASSERT_EQ(value, c.cb) << c.name;
        for (auto value : planes.cr) ASSERT_EQ(value, c.cr) << c.name;
    }
}

TEST(PictureConverter, EverySampleIsWithinRoundingOfTheMatrixAndThreadsChangeNothing) {
    // Sizes that split unevenly over the slices, and a movie's.
    const int sizes[][2] = {{66, 34}, {320, 182}, {1920, 1080}};
    for (const auto& size : sizes) {
        const int width = size[0], height = size[1];
        const auto picture = texture(width, height);
        // The single-threaded result is both what gets measured against the matrix and the
        // reference for the threaded runs.
        const Planes single = convert(picture, 1);
        ASSERT_EQ(single.width, width);
        double worstLuma = 0.0, worstChroma = 0.0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = &picture->pixels[(static_cast<std::size_t>(y) * width + x) * 4];
                const double exact = bt709(p[2], p[1], p[0]).y;
                worstLuma =
                    std::max(worstLuma, std::abs(exact - single.y[static_cast<std::size_t>(y) * width + x]));
            }
        // Each chroma sample stands for its 2 × 2 block.
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x) {
                double r = 0, g = 0, b = 0;
                // k / 2 picks the row and k % 2 the column: for the chroma sample at x 3, y 1, k =
                // 3 reads column 7 of row 3. Averaging before the matrix gives the same as
                // averaging after it, since the formula is linear apart from a constant offset.
                for (int k = 0; k < 4; ++k) {
                    const std::uint8_t* p =
                        &picture
                             ->pixels[(static_cast<std::size_t>(2 * y + k / 2) * width + 2 * x + k % 2) * 4];
                    r += p[2] / 4.0;
                    g += p[1] / 4.0;
                    b += p[0] / 4.0;
                }
                const Exact exact = bt709(r, g, b);
                const std::size_t at = static_cast<std::size_t>(y) * (width / 2) + x;
                worstChroma = std::max(
                    {worstChroma, std::abs(exact.cb - single.cb[at]), std::abs(exact.cr - single.cr[at])});
            }
        // Perfect rounding alone can be off by 0.5, so the limits leave 0.1 for luma and 0.25 for
        // chroma.
        EXPECT_LE(worstLuma, 0.6) << width << " x " << height;
        EXPECT_LE(worstChroma, 0.75) << width << " x " << height;

        for (int threads : {2, 8}) {
            const Planes threaded = convert(picture, threads);
            // Compared for exact equality, without a tolerance: the number of threads must not
            // change a single sample.
            EXPECT_EQ(threaded.y, single.y) << width << " x " << height << ", " << threads << " threads";
            EXPECT_EQ(threaded.cb, single.cb) << width << " x " << height << ", " << threads << " threads";
            EXPECT_EQ(threaded.cr, single.cr) << width << " x " << height << ", " << threads << " threads";
        }
    }
}

TEST(PictureConverter, AFrameStillHeldElsewhereIsNeverOverwritten) {
    auto converter = media::PictureConverter::create(64, 32, 2);
    ASSERT_TRUE(converter);
    const auto first = texture(64, 32);
    auto second = media::BgraPicture::make(64, 32); // black
    AVFrame* frame = nullptr;
    ASSERT_EQ(converter->convert(first, &frame), 0);
    // What an encoder does while it still needs the picture.
    AVFrame* held = av_frame_alloc();
    // The new reference shares the frame's buffers, so a converter writing into them would change
    // what held shows. The copy in before is independent of both.
    ASSERT_EQ(av_frame_ref(held, frame), 0);
    const Planes before = copyOut(*held);
    AVFrame* next = nullptr;
    ASSERT_EQ(converter->convert(second, &next), 0);
    EXPECT_NE(next->data[0], held->data[0]);
    EXPECT_EQ(copyOut(*held).y, before.y);
    // Black is 16 at limited range, so the second picture did reach the new frame.
    EXPECT_EQ(copyOut(*next).y, std::vector<std::uint8_t>(64u * 32u, 16));
    av_frame_free(&held);
    // Let go of, the frame is used again rather than a new one made.
    AVFrame* third = nullptr;
    ASSERT_EQ(converter->convert(first, &third), 0);
    EXPECT_EQ(copyOut(*third).y, before.y);
    // A converter takes only pictures of the size it was created for, here 64 x 32.
    EXPECT_EQ(converter->convert(media::BgraPicture::make(32, 32), &third), AVERROR(EINVAL));
}
