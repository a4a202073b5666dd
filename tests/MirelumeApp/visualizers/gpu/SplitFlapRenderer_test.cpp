// The word board on the real GPU layer: the preflight and the factory, the glyph atlas against
// its texture, the board record's bytes, the colours of page and cards, a lit word, and the leaf
// of a flip in mid-fall and mid-landing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "visualizers/SplitFlapAtlas.h"
#include "visualizers/VizTextRaster.h"
#include "visualizers/gpu/SplitFlapRenderer.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRendererFactory.h"
#include "visualizers/gpu/VizShaderCheck.h"

using namespace MirelumeApp;
using namespace viz_test;
using OrvaneKit::VisualizerSkinID;

namespace {

using viz_test::device;

// Draws one frame of `renderer` into `target` and reads it back.
gpu_test::Picture drawBoardFrame(gpu::Device& dev, SplitFlapRenderer& renderer, gpu::OffscreenTarget& target,
                                 const VizFrameInput& frame) {
    auto commands = dev.makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {
        target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {1, 0, 1, 1}};
    renderer.encode(*commands, pass, frame);
    commands->commit();
    commands->waitUntilCompleted();
    gpu_test::Picture p;
    p.width = static_cast<int>(frame.drawableSize.width);
    p.height = static_cast<int>(frame.drawableSize.height);
    p.bgra = target.readback();
    return p;
}

VizFrameInput frameOf(int w, int h, float dt, double time) {
    VizFrameInput f;
    f.drawableSize = {double(w), double(h)};
    f.viewSize = {double(w), double(h)};
    f.dt = dt;
    f.time = time;
    return f;
}

void expectColour(const gpu_test::Bgra& c, int r, int g, int b) {
    EXPECT_NEAR(c.r, r, 1);
    EXPECT_NEAR(c.g, g, 1);
    EXPECT_NEAR(c.b, b, 1);
}

} // namespace

TEST(SplitFlapRenderer, PreflightAndFactoryBuildBothSkins) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizShaderCheck check(*dev, nullptr);
    VizPipelineCache cache(*dev, nullptr);
    for (const auto skin : {VisualizerSkinID::wordFlipper, VisualizerSkinID::wordFlipperPaper}) {
        EXPECT_EQ(check.check(skin), std::nullopt);
        auto renderer = VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 3);
        ASSERT_TRUE(renderer);
        EXPECT_EQ(renderer->skinID(), skin);
    }
    EXPECT_FALSE(SplitFlapRenderer::make(VisualizerSkinID::cloud, *dev, gpu::PixelFormat::bgra8Unorm));
    EXPECT_FALSE(SplitFlapRenderer::makeAtlas(*dev, std::nullopt));
    EXPECT_FALSE(SplitFlapRenderer::makeAtlas(*dev, std::vector<std::uint8_t>(100)));
}

TEST(SplitFlapRenderer, AtlasTextureHoldsTheCentredLettersByteForByte) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const auto bitmap = SplitFlapAtlas::build();
    ASSERT_TRUE(bitmap);
    auto renderer =
        SplitFlapRenderer::make(VisualizerSkinID::wordFlipper, *dev, gpu::PixelFormat::bgra8Unorm, 0);
    ASSERT_TRUE(renderer);
    std::vector<std::uint8_t> read(bitmap->size());
    ASSERT_TRUE(renderer->atlas()->getBytes(read.data(), SplitFlapAtlas::width,
                                            {0, 0, SplitFlapAtlas::width, SplitFlapAtlas::height}));
    EXPECT_EQ(read, *bitmap);

    constexpr int cell = SplitFlapAtlas::cell;
    for (int i = 0; i < 28; ++i) {
        const int x0 = (i % 7) * cell, y0 = (i / 7) * cell;
        int left = cell, right = -1, top = cell, bottom = -1;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                if ((*bitmap)[static_cast<std::size_t>((y0 + y) * SplitFlapAtlas::width + x0 + x)] > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (i == 0 || i == 27) {
            EXPECT_EQ(right, -1) << "cell " << i << " must stay black";
            continue;
        }
        SCOPED_TRACE(std::string(1, char('A' + i - 1)));
        ASSERT_GE(right, 0);
        // Ink away from the cell's edges (nothing bleeds into a neighbour) and centred within a pixel.
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        EXPECT_LT(right, cell - 1);
        EXPECT_LT(bottom, cell - 1);
        EXPECT_LE(std::abs((left + right + 1) - cell), 2);
        EXPECT_LE(std::abs((top + bottom + 1) - cell), 2);
    }
}

TEST(SplitFlapRenderer, BoardRecordBytes) {
    SplitFlapBoard board(0);
    board.setViewSize(1280, 760);
    board.sizeToDrawable(1280, 760);
    const SplitFlapBoardRecord r =
        SplitFlapRenderer::boardRecord(VisualizerSkinID::wordFlipperPaper, board, 1.0f);
    float f[20];
    std::memcpy(f, &r, sizeof f);
    EXPECT_EQ(f[0], 21.0f);
    EXPECT_EQ(f[1], 7.0f);
    EXPECT_EQ(f[2], 7.0f);
    EXPECT_EQ(f[3], 4.0f);
    EXPECT_FLOAT_EQ(f[4], 0.5614035f);
    EXPECT_EQ(f[5], 1.0f);
    EXPECT_EQ(f[6], 0.0f);
    EXPECT_EQ(f[7], 0.0f);
    EXPECT_EQ(f[8], 0.949f);  // ink at 32
    EXPECT_EQ(f[12], 0.106f); // card at 48
    EXPECT_EQ(f[16], 0.949f); // paper at 64
    EXPECT_EQ(f[19], 1.0f);
}

TEST(SplitFlapRenderer, PageAndCardColoursOfBothSkins) {
    auto dev = device();
    ASSERT_TRUE(dev);
    struct Case {
        VisualizerSkinID skin;
        int r, g, b;
    };
    for (const Case c : {Case{VisualizerSkinID::wordFlipper, 14, 14, 15},
                         Case{VisualizerSkinID::wordFlipperPaper, 242, 241, 239}}) {
        const std::string name(OrvaneKit::rawValue(c.skin));
        SCOPED_TRACE(name);
        auto renderer = SplitFlapRenderer::make(c.skin, *dev, gpu::PixelFormat::bgra8Unorm, 0);
        ASSERT_TRUE(renderer);
        gpu::OffscreenTarget target(*dev, 640, 380);
        ASSERT_TRUE(target.valid());
        gpu_test::Picture picture;
        // Reveal the whole passage and let every card land.
        for (int k = 0; k < 400; ++k) {
            VizFrameInput f = frameOf(640, 380, 1.0f / 30.0f, k / 30.0);
            f.noteOnsets.push_back({0, 60.0f, 1.0f, 4});
            picture = drawBoardFrame(*dev, *renderer, target, f);
        }
        const SplitFlapBoard& board = renderer->board();
        expectColour(picture.at(2, 2), c.r, c.g, c.b); // the page in the top-left gutter
        // A card with a letter, at rest: its face above the letter reads the card colour, its seam darker.
        int shown = -1;
        for (std::size_t i = 0; i < board.cur().size() && shown < 0; ++i)
            if (board.cur()[i] != 0 && board.cur()[i] == board.tgt()[i]) shown = static_cast<int>(i);
        ASSERT_GE(shown, 0);
        const double cw = 640.0 / board.cols(), ch = 380.0 / board.rows();
        const int col = shown % board.cols(), row = shown / board.cols();
        const int x = static_cast<int>((col + 0.5) * cw);
        const int yTop = static_cast<int>((row + 0.05 + 0.9 * 0.08) * ch);
        const int ySeam = static_cast<int>((row + 0.05 + 0.9 * 0.5) * ch);
        expectColour(picture.at(x, yTop), 27, 26, 24);
        EXPECT_LT(picture.at(static_cast<int>((col + 0.12) * cw), ySeam).r, 27);
        gpu_test::writePng(picture, "viz_" + name + "_revealed_640x380");
    }
}

TEST(SplitFlapRenderer, DemoPhrasePicturesAndALitWord) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const auto skin : {VisualizerSkinID::wordFlipper, VisualizerSkinID::wordFlipperPaper}) {
        const DemoPhraseResult large = playDemoPhrase(*dev, {skin, 90, 1280, 760, 0});
        ASSERT_FALSE(large.unavailable.has_value());
        const std::string name(OrvaneKit::rawValue(skin));
        gpu_test::writePng(large.picture, "viz_" + name + "_passage0_1280x760");
    }
    DemoPhraseOptions options{VisualizerSkinID::wordFlipper, 90, 1280, 760, 0};
    auto link = std::make_shared<VizVocalLink>();
    link->active = true;
    link->phraseMode = true;
    link->passage = 0;
    link->sungWord = 1;
    options.vocal = link;
    const DemoPhraseResult phrase = playDemoPhrase(*dev, options);
    ASSERT_FALSE(phrase.unavailable.has_value());
    gpu_test::writePng(phrase.picture, "viz_wordFlipper_phrase_1280x760");
    auto* renderer = dynamic_cast<SplitFlapRenderer*>(phrase.renderer.get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->board().passageIndex(), 0);
    // The lit word's letters are drawn in ember: find a pixel of it.
    const auto& word = renderer->board().wordCells()[1];
    const double cw = 1280.0 / renderer->board().cols(), ch = 760.0 / renderer->board().rows();
    int ember = 0;
    for (const auto cell : word) {
        const int col = static_cast<int>(cell % renderer->board().cols()),
                  row = static_cast<int>(cell / renderer->board().cols());
        for (int y = static_cast<int>(row * ch); y < static_cast<int>((row + 1) * ch); ++y)
            for (int x = static_cast<int>(col * cw); x < static_cast<int>((col + 1) * cw); ++x) {
                const auto p = phrase.picture.at(x, y);
                ember += std::abs(p.r - 223) <= 3 && std::abs(p.g - 106) <= 3 && std::abs(p.b - 60) <= 3;
            }
    }
    EXPECT_GT(ember, 20);
}

TEST(SplitFlapRenderer, LeafPicturesInMidFlip) {
    auto dev = device();
    ASSERT_TRUE(dev);
    auto renderer =
        SplitFlapRenderer::make(VisualizerSkinID::wordFlipper, *dev, gpu::PixelFormat::bgra8Unorm, 0);
    ASSERT_TRUE(renderer);
    gpu::OffscreenTarget target(*dev, 640, 380);
    drawBoardFrame(*dev, *renderer, target, frameOf(640, 380, 0.0f, 0.0));
    SplitFlapBoard& board = renderer->board();
    // Card 1 lies in the top reserve. dt 0 freezes every card where it is set.
    auto draw = [&](int cur, int tgt, float phase) {
        board.setCard(1, cur, tgt, phase);
        return drawBoardFrame(*dev, *renderer, target, frameOf(640, 380, 0.0f, 0.0));
    };
    const auto restM = draw(13, 13, 0.0f);
    const auto restN = draw(14, 14, 0.0f);
    const auto fall = draw(13, 15, 0.25f); // "M" on its way to "O": the leaf shows "N" coming
    const auto land = draw(13, 15, 0.75f);
    gpu_test::writePng(fall, "viz_wordFlipper_leaf_025");
    gpu_test::writePng(land, "viz_wordFlipper_leaf_075");

    const double cw = 640.0 / board.cols(), ch = 380.0 / board.rows();
    const int x0 = static_cast<int>((1 + 0.09) * cw) + 2, x1 = static_cast<int>((1 + 0.91) * cw) - 2;
    const double top = 0.05 * ch, height = 0.9 * ch;
    // Rows of the card between two fractions of its height, a pixel in from each end.
    auto differs = [&](const gpu_test::Picture& a, const gpu_test::Picture& b, double from, double to) {
        int count = 0;
        for (int y = static_cast<int>(top + from * height) + 1; y < static_cast<int>(top + to * height) - 1;
             ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = a.at(x, y), q = b.at(x, y);
                count += std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2;
            }
        return count;
    };
    // Falling: the top shows the incoming letter above the leaf, the squeezed outgoing one on
    // the leaf (0.25 to 0.5 of the height); the bottom half still shows the outgoing letter.
    EXPECT_EQ(differs(fall, restN, 0.0, 0.25), 0);
    EXPECT_GT(differs(fall, restN, 0.25, 0.5), 0);
    EXPECT_EQ(differs(fall, restM, 0.5, 1.0), 0);
    // Landing: the top half is the incoming letter, the leaf (0.5 to 0.75) the squeezed incoming
    // one, below it the outgoing letter.
    EXPECT_EQ(differs(land, restN, 0.0, 0.5), 0);
    EXPECT_GT(differs(land, restM, 0.5, 0.75), 0);
    EXPECT_EQ(differs(land, restM, 0.75, 1.0), 0);
}
