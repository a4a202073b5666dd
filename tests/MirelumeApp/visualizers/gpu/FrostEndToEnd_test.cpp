// The frost skin on llvmpipe through the real factory and pipeline cache: a missing function is
// named, a finger dragged over the pane leaves less frost in the grid than a run without it, a
// tap's smudge shows where it was, and a reset clears the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "gpu/DefaultLibrary.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/FrostRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

namespace {

// The render target, the frame input and the UV maths of pictureDifference share this size, so
// they must change together.
constexpr int kFrostWidth = 320, kFrostHeight = 190;

using viz_test::device;

// Sounding voices, and seven notes in the first second so crystals start all over (the eighth
// smudge slot stays free for a tap).
VizFrameInput frostFrameAt(int k) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {kFrostWidth, kFrostHeight};
    f.quality = VizQuality::low;
    f.voices = {{0, 1, 60.0f, 1.0f, true}};
    // Notes fall on frames 0, 9, 18, 27, 36, 45 and 54. Their second value is 40 + k % 37, so it
    // varies without any randomness: frame 36 gives 76 and frame 45 wraps round to 48.
    if (k < 60 && k % 9 == 0) f.noteOnsets = {{0, 40.0f + static_cast<float>(k % 37), 0.8f, 1}};
    return f;
}

// Waits for the GPU before it reads the target back, so the renderer's grid is also finished when
// this returns.
gpu_test::Picture drawFrostFrame(gpu::Device& dev, VizRenderer& renderer, const VizFrameInput& frame) {
    auto target = gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, kFrostWidth, kFrostHeight);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto cb = dev.makeCommandBuffer();
    renderer.encode(*cb, pass, frame);
    cb->commit();
    cb->waitUntilCompleted();
    return gpu_test::readBgra(*target);
}

// Decodes a 16-bit half. An exponent of 0 means zero or a subnormal in steps of 2^-24, and 31
// means infinity or NaN. Otherwise the hidden bit is added: 0x3C00 has exponent 15 and mantissa 0,
// so it is 1024 * 2^-10 = 1.
float frostHalfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    return sign * std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
}

// Returns the raw bits of both channels instead of floats, so two grids can be compared bit for
// bit.
std::vector<std::uint16_t> gridTexels(const FrostRenderer& renderer) {
    auto grid = renderer.currentGrid();
    std::vector<std::uint16_t> texels(static_cast<std::size_t>(grid->width()) * grid->height() * 2);
    // A texel is two halves, so a row takes width * 4 bytes, while the vector counts halves and
    // holds width * height * 2 of them.
    EXPECT_TRUE(grid->getBytes(texels.data(), static_cast<std::size_t>(grid->width()) * 4,
                               {0, 0, grid->width(), grid->height()}));
    return texels;
}

// The ice (red channel) summed over the grid the last frame showed.
double totalIce(const FrostRenderer& renderer) {
    auto grid = renderer.currentGrid();
    std::vector<std::uint16_t> texels(static_cast<std::size_t>(grid->width()) * grid->height() * 2);
    EXPECT_TRUE(grid->getBytes(texels.data(), static_cast<std::size_t>(grid->width()) * 4,
                               {0, 0, grid->width(), grid->height()}));
    double sum = 0;
    // The step of 2 takes the first half of each texel and skips the second channel.
    for (std::size_t i = 0; i < texels.size(); i += 2) sum += frostHalfToFloat(texels[i]);
    return sum;
}

// The size is given before the first frame and at low quality, the same as in frostFrameAt, so the
// frames that follow do not ask for another grid.
std::unique_ptr<FrostRenderer> madeFrost(gpu::Device& dev, VizPipelineCache& cache) {
    auto renderer = std::make_unique<FrostRenderer>(dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer->drawableSizeWillChange({kFrostWidth, kFrostHeight}, VizQuality::low);
    return renderer;
}

// Mean difference per pixel, summed over red, green and blue, inside or outside a circle around
// (u, v). The x distance is scaled by the aspect, so r is a fraction of the pane's height and the
// circle is round on screen: 0.06 is 11.4 pixels of 190. With no pixel selected the result is 0.
double pictureDifference(const gpu_test::Picture& a, const gpu_test::Picture& b, float u, float v, float r,
                         bool inside) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kFrostHeight; ++y)
        for (int x = 0; x < kFrostWidth; ++x) {
            const float dx =
                            ((x + 0.5f) / kFrostWidth - u) * (static_cast<float>(kFrostWidth) / kFrostHeight),
                        dy = (y + 0.5f) / kFrostHeight - v;
            if ((std::hypot(dx, dy) < r) != inside) continue;
            const auto pa = a.at(x, y), pb = b.at(x, y);
            sum += std::abs(pa.r - pb.r) + std::abs(pa.g - pb.g) + std::abs(pa.b - pb.b);
            ++n;
        }
    return n ? sum / n : 0;
}

} // namespace

TEST(FrostEndToEnd, AMissingFunctionIsNamed) {
    auto dev = device();
    ASSERT_TRUE(dev);
    std::string source(gpu::defaultLibrarySource());
    const auto at = source.find("// @function frost_deposit_f fragment");
    // Without the marker there would be nothing to replace, and replace would throw on npos.
    ASSERT_NE(at, std::string::npos);
    // Only the marker's name changes. The shader text and the stage word after it stay, so the
    // library still has its source but no function under the expected name.
    source.replace(at, std::strlen("// @function frost_deposit_f"), "// @function frost_deposit_x");
    VizPipelineCache cache(*dev, dev->makeLibrary(source));
    try {
        FrostRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
        ADD_FAILURE() << "a missing function must throw";
    } catch (const VizError& error) {
        EXPECT_EQ(error.description(), "Metal function not found: frost_deposit_f");
    }
    // The factory turns the same failure into a null renderer instead of letting the exception
    // out.
    EXPECT_EQ(VizRendererFactory::make(VisualizerSkinID::frost, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7),
              nullptr);
}

TEST(FrostEndToEnd, ADragWipesFrostFromTheGridAndAResetClearsIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    // Both renderers get the same frames, and the finger is the one difference between them, so a
    // gap in their ice comes from the wipe.
    auto wiped = madeFrost(*dev, cache), kept = madeFrost(*dev, cache);
    EXPECT_EQ(wiped->planner().grid(), (FrostGrid{1024, 608}));
    // The frame counter lives outside the loops, so time runs on without a jump through the sweep
    // and the frame after the reset.
    int k = 0;
    for (; k < 90; ++k) {
        drawFrostFrame(*dev, *wiped, frostFrameAt(k));
        drawFrostFrame(*dev, *kept, frostFrameAt(k));
    }
    const double before = totalIce(*kept);
    // The checks below are ratios, which would say nothing about a pane that had hardly any ice.
    ASSERT_GT(before, 500.0) << "frost grew";
    // The finger sweeps the pane row by row, each frame a whole row.
    for (int row = 0; row < 26; ++row, ++k) {
        VizFrameInput f = frostFrameAt(k);
        f.touch.active = true;
        f.touch.generation = 1;
        // The finger is at x = 1 with a travel of 1, so its stroke spans the pane's width. Over 26
        // rows y goes from 0.02 to 1.02, in steps small enough to reach from the top to past the
        // bottom.
        f.touch.uv = {1.0f, 0.02f + 0.04f * static_cast<float>(row)};
        f.touch.delta = {1.0f, 0.0f};
        drawFrostFrame(*dev, *wiped, f);
        drawFrostFrame(*dev, *kept, frostFrameAt(k));
    }
    const double left = totalIce(*wiped), untouched = totalIce(*kept);
    EXPECT_LT(left, 0.5 * untouched) << left << " vs " << untouched;

    // The reset is followed by one frame, because totalIce reads the grid of the last frame drawn.
    kept->reset(OrvaneKit::VizResetReason::userRequested);
    drawFrostFrame(*dev, *kept, frostFrameAt(k));
    EXPECT_LT(totalIce(*kept), 0.05 * untouched) << "only this frame's strokes are left";
}

TEST(FrostEndToEnd, ATapLeavesItsSmudgeWhereItWas) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    auto tapped = madeFrost(*dev, cache), plain = madeFrost(*dev, cache);
    gpu_test::Picture a, b;
    for (int k = 0; k < 90; ++k) {
        VizFrameInput f = frostFrameAt(k);
        // The press lasts one frame. Frame 61 has the same generation with active off, so the two
        // together make one tap.
        if (k == 60 || k == 61) {
            f.touch.generation = 1;
            f.touch.uv = {0.7f, 0.4f};
            f.touch.active = k == 60;
        }
        a = drawFrostFrame(*dev, *tapped, f);
        b = drawFrostFrame(*dev, *plain, frostFrameAt(k));
    }
    // The cursor runs round eight slots, so the tap must put it exactly one further on. If the
    // plain run stands at 7, the tapped one must have wrapped to 0.
    ASSERT_EQ(tapped->planner().smudgeCursor(), (plain->planner().smudgeCursor() + 1) % 8);
    // The near circle ends at 0.06 and the far region starts at 0.08. The band between belongs to
    // neither, so the soft edge of the smudge upsets neither check.
    const double near = pictureDifference(a, b, 0.7f, 0.4f, 0.06f, true);
    const double far = pictureDifference(a, b, 0.7f, 0.4f, 0.08f, false);
    EXPECT_GT(near, 2.0) << "the smudge shows";
    EXPECT_LT(far, 0.05) << "and nowhere else";
    gpu_test::writePng(a, "viz_frost_tap_320x190");
}

// The melt passes only over the tiles strokes have reached since the grids were cleared; everywhere
// else both grids already hold what it would write. Notes, a drag across part of the pane and a
// reset later, the grid (ice and age) and the picture are those of melting every tile.
TEST(FrostEndToEnd, MeltingOnlyTheFrostedTilesLeavesTheGridOfMeltingThemAll) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    auto tiled = madeFrost(*dev, cache), whole = madeFrost(*dev, cache);
    // This renderer is the reference: it melts the whole grid each frame, and the tiled one must
    // match it.
    whole->setMeltEveryTile(true);
    gpu_test::Picture a, b;
    for (int k = 0; k < 150; ++k) {
        VizFrameInput f = frostFrameAt(k);
        // The drag runs from x = 0.2 to 0.47 at mid height, so it wipes a part of the pane and
        // leaves the rest to the notes.
        if (k >= 70 && k < 80) {
            f.touch.active = true;
            f.touch.generation = 1;
            f.touch.uv = {0.2f + 0.03f * static_cast<float>(k - 70), 0.5f};
            f.touch.delta = {0.03f, 0.0f};
        }
        // Both are reset before the same frame is drawn. The notes after it, at frames 105, 112,
        // 119 and 126, make frost on grids that have just been cleared.
        if (k == 100) {
            tiled->reset(OrvaneKit::VizResetReason::userRequested);
            whole->reset(OrvaneKit::VizResetReason::userRequested);
        }
        if (k >= 100 && k < 130 && k % 7 == 0)
            f.noteOnsets = {{0, 50.0f + static_cast<float>(k % 11), 0.9f, 1}};
        a = drawFrostFrame(*dev, *tiled, f);
        b = drawFrostFrame(*dev, *whole, f);
        // Frame 90 checks the state after the drag and before the reset, and frame 149 the state
        // after the reset and the later notes.
        if (k == 90 || k == 149) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(gridTexels(*tiled) == gridTexels(*whole)) << "the grids differ";
            EXPECT_TRUE(a.bgra == b.bgra) << "the pictures differ";
            const FrostMeltTiles& tiles = tiled->meltTiles();
            int marked = 0;
            for (int r = 0; r < tiles.rows(); ++r)
                for (int c = 0; c < tiles.columns(); ++c) marked += tiles.marked(c, r) ? 1 : 0;
            // The match proves something only if the tiled renderer did skip work. Some tiles must
            // be marked, and not all of them, or both runs would have melted the same area.
            EXPECT_GT(marked, 0);
            EXPECT_LT(marked, tiles.rows() * tiles.columns()) << "some tiles were left alone";
        }
    }
}
