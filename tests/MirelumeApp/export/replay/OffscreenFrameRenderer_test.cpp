/*
 * Checks which renderer draws a skin, how long it is kept and what ends up in the picture's bytes.
 * Some tests pass in factories that log requests or build renderers that draw nothing, so choice
 * and lifetime can be counted apart from drawing. frameAt supplies the input: the same index and
 * size give the same frame, so repeated runs differ only by their seed. When make returns null for
 * a positive size, the tests take it that there is no GPU and skip.
 */
#include "export/replay/OffscreenFrameRenderer.h"

#include <gtest/gtest.h>

#include <map>

#include "GpuTestSupport.h"
#include "visualizers/gpu/CloudVizRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using MirelumeApp::OffscreenFrameRenderer;
using MirelumeApp::VizFrameInput;
using MirelumeApp::VizRenderer;
using OrvaneKit::VisualizerSkinID;

namespace {

// A frame with notes and grains, so the cloud has something to draw.
VizFrameInput frameAt(int index, double width, double height) {
    VizFrameInput frame;
    frame.time = index / 30.0;
    frame.dt = 1.0f / 30.0f;
    frame.drawableSize = {width, height};
    // Two pixels to a point: a 160 × 90 drawable gives an 80 × 45 view.
    frame.viewSize = {width / 2, height / 2};
    frame.quality = OrvaneKit::VizQuality::ultra;
    // Frames 0, 10 and 20 carry an onset, with 60, 70 and 68 as its second value; the frames
    // between carry none.
    if (index % 10 == 0) frame.noteOnsets.push_back({index, 60.0f + static_cast<float>(index % 12), 0.9f, 1});
    // Every frame gets the same six impulses, spread from 0.2 to 0.7, so even a frame without an
    // onset has input.
    for (int i = 0; i < 6; ++i)
        frame.impulses.push_back({static_cast<std::uint32_t>(i),
                                  {0.2f + 0.1f * static_cast<float>(i), 0.5f},
                                  {1.0f, 0.4f},
                                  0.8f,
                                  0.5f,
                                  0.0f,
                                  0.3f,
                                  0,
                                  1.0f,
                                  0.5f});
    return frame;
}

// A renderer that only counts what it is told; it draws nothing.
struct CountingRenderer final : VizRenderer {
    explicit CountingRenderer(VisualizerSkinID skin) : skin(skin) {}
    VisualizerSkinID skinID() const override { return skin; }
    void drawableSizeWillChange(MirelumeApp::VizSize size, OrvaneKit::VizQuality quality) override {
        lastSize = size;
        lastQuality = quality;
    }
    void reset(OrvaneKit::VizResetReason reason) override { resets.push_back(reason); }
    void encode(gpu::CommandBuffer&, const gpu::RenderPassDescriptor&, const VizFrameInput&) override {
        ++encoded;
    }
    VisualizerSkinID skin;
    MirelumeApp::VizSize lastSize;
    // Starts at a value frameAt does not use, so reading ultra later proves that
    // drawableSizeWillChange was called.
    OrvaneKit::VizQuality lastQuality = OrvaneKit::VizQuality::low;
    std::vector<OrvaneKit::VizResetReason> resets;
    int encoded = 0;
};

// What a test's factory was asked for and what it handed out. Seeds stay optional, so that "no
// seed" differs from a seed of 0. The pointers in made do not own: the renderers belong to whoever
// received them from the factory, and an entry may be read only while that owner keeps it.
struct FactoryLog {
    std::map<VisualizerSkinID, int> asked;
    std::vector<std::optional<std::uint64_t>> seeds;
    int cloudsMade = 0;
    std::vector<CountingRenderer*> made;
};

} // namespace

// Null is the right answer here with or without a GPU, so this test has no skip.
TEST(OffscreenFrameRenderer, NoRendererForASizeThatIsNotPositive) {
    EXPECT_FALSE(OffscreenFrameRenderer::make({0, 720}));
    EXPECT_FALSE(OffscreenFrameRenderer::make({1280, -1}));
}

TEST(OffscreenFrameRenderer, ARefusedSkinIsDrawnByOneCloudFallbackAndAskedForEveryFrame) {
    FactoryLog log;
    auto renderer = OffscreenFrameRenderer::make(
        {160, 90},
        [&](VisualizerSkinID skin, gpu::Device& device, MirelumeApp::VizPipelineCache& cache,
            gpu::PixelFormat format, std::optional<std::uint64_t> seed) -> std::unique_ptr<VizRenderer> {
            ++log.asked[skin];
            // Null is how a factory refuses a skin; the second factory then has to supply the
            // cloud.
            if (skin == VisualizerSkinID::veilChoir) return nullptr;
            return MirelumeApp::VizRendererFactory::make(skin, device, cache, format, seed);
        },
        [&](gpu::Device& device, gpu::PixelFormat format,
            std::uint64_t seed) -> std::unique_ptr<VizRenderer> {
            ++log.cloudsMade;
            return MirelumeApp::CloudVizRenderer::make(device, format, seed);
        });
    if (!renderer) GTEST_SKIP() << "no GPU device";
    for (int i = 0; i < 10; ++i) {
        auto picture = renderer->renderFrame(frameAt(i, 160, 90), VisualizerSkinID::veilChoir);
        ASSERT_TRUE(picture) << i;
        EXPECT_EQ(picture->width, 160);
        EXPECT_EQ(picture->height, 90);
        // Four bytes a pixel with no padding between rows: 57,600 bytes for 160 × 90.
        EXPECT_EQ(picture->pixels.size(), 160u * 90u * 4u);
    }
    // One cloud against ten requests: the fallback is kept between frames, but a refusal is not
    // remembered, so a skin can still get its own renderer later. The requests are counted before
    // resolvesOwnRenderer is called, so that call cannot change the number.
    EXPECT_EQ(log.cloudsMade, 1);
    EXPECT_EQ(log.asked[VisualizerSkinID::veilChoir], 10);
    EXPECT_FALSE(renderer->resolvesOwnRenderer(VisualizerSkinID::veilChoir));
    EXPECT_TRUE(renderer->resolvesOwnRenderer(VisualizerSkinID::cloud)) << "the fallback is the cloud's own";
}

TEST(OffscreenFrameRenderer, SkinsKeepTheirRenderersAndASeedRemakesThem) {
    FactoryLog log;
    auto renderer = OffscreenFrameRenderer::make(
        {64, 64},
        [&](VisualizerSkinID skin, gpu::Device&, MirelumeApp::VizPipelineCache&, gpu::PixelFormat format,
            std::optional<std::uint64_t> seed) -> std::unique_ptr<VizRenderer> {
            EXPECT_EQ(format, gpu::PixelFormat::bgra8Unorm);
            ++log.asked[skin];
            log.seeds.push_back(seed);
            auto made = std::make_unique<CountingRenderer>(skin);
            // The raw pointer is taken before ownership leaves with the return value.
            log.made.push_back(made.get());
            return made;
        });
    if (!renderer) GTEST_SKIP() << "no GPU device";
    // The skins alternate on purpose. If a switch threw the previous renderer away, six would be
    // made instead of two.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(renderer->renderFrame(frameAt(i, 64, 64), VisualizerSkinID::cloud));
        ASSERT_TRUE(renderer->renderFrame(frameAt(i, 64, 64), VisualizerSkinID::fireflies));
    }
    ASSERT_EQ(log.made.size(), 2u);
    EXPECT_EQ(log.made[0]->encoded, 3);
    EXPECT_EQ(log.made[1]->encoded, 3);
    EXPECT_EQ(log.made[0]->lastSize, (MirelumeApp::VizSize{64, 64}));
    EXPECT_EQ(log.made[0]->lastQuality, OrvaneKit::VizQuality::ultra);
    // One reset for three frames: coming back to a skin after drawing another does not reset its
    // renderer again.
    EXPECT_EQ(log.made[0]->resets, std::vector{OrvaneKit::VizResetReason::selected});
    EXPECT_FALSE(log.seeds[0]);

    // From here on made[0] and made[1] are not read, since their renderers may have been replaced
    // and destroyed.
    renderer->prepareDeterministicReplay(7);
    EXPECT_EQ(renderer->replaySeed(), 7u);
    // Fireflies goes first this time, so made[2] and seeds[2] belong to it and made[3] and
    // seeds[3] to the cloud.
    ASSERT_TRUE(renderer->renderFrame(frameAt(0, 64, 64), VisualizerSkinID::fireflies));
    ASSERT_TRUE(renderer->renderFrame(frameAt(0, 64, 64), VisualizerSkinID::cloud));
    ASSERT_EQ(log.made.size(), 4u) << "every skin's next frame uses a new renderer";
    EXPECT_EQ(log.seeds[2], 7u);
    EXPECT_EQ(log.seeds[3], 7u);
    EXPECT_EQ(log.made[2]->encoded, 1);
}

TEST(OffscreenFrameRenderer, ARendererThatDrawsNothingLeavesTheClearColour) {
    auto renderer = OffscreenFrameRenderer::make(
        {48, 32}, [](VisualizerSkinID skin, gpu::Device&, MirelumeApp::VizPipelineCache&, gpu::PixelFormat,
                     std::optional<std::uint64_t>) { return std::make_unique<CountingRenderer>(skin); });
    if (!renderer) GTEST_SKIP() << "no GPU device";
    auto picture = renderer->renderFrame(frameAt(0, 48, 32), VisualizerSkinID::cloud);
    ASSERT_TRUE(picture);
    // The bytes lie in the order B, G, R, A, so the expected colour is red 9, green 10, blue 15,
    // fully opaque.
    for (std::size_t i = 0; i < picture->pixels.size(); i += 4) {
        ASSERT_EQ(picture->pixels[i], 0x0F) << i;
        ASSERT_EQ(picture->pixels[i + 1], 0x0A) << i;
        ASSERT_EQ(picture->pixels[i + 2], 0x09) << i;
        ASSERT_EQ(picture->pixels[i + 3], 0xFF) << i;
    }
    // Pictures go back to the pool when the last holder lets go.
    const auto idle = renderer->pool().idleCount();
    // The idle count was read while this picture was still held, so letting go must raise it by
    // exactly one.
    picture.reset();
    EXPECT_EQ(renderer->pool().idleCount(), idle + 1);
}

TEST(OffscreenFrameRenderer, TheSameSeedDrawsTheSamePicturesAndNoSeedDoesNot) {
    // Each call builds its own renderer with the default factories, so no state passes from one
    // run to the next. The result is the last of 20 pictures, or empty if there is no renderer or
    // a frame fails.
    auto render = [](std::optional<std::uint64_t> seed) {
        auto renderer = OffscreenFrameRenderer::make({128, 128});
        std::vector<std::uint8_t> last;
        if (!renderer) return last;
        // The seed has to be set before the first frame, so that the whole run is drawn from it.
        if (seed) renderer->prepareDeterministicReplay(*seed);
        for (int i = 0; i < 20; ++i) {
            // veilChoir has no renderer: the cloud fallback draws it.
            auto picture = renderer->renderFrame(frameAt(i, 128, 128), VisualizerSkinID::veilChoir);
            // The type is spelled out because all returns must agree for the lambda's return type
            // to be deduced.
            if (!picture) return std::vector<std::uint8_t>{};
            last = picture->pixels;
        }
        return last;
    };
    const auto first = render(7), second = render(7);
    if (first.empty()) GTEST_SKIP() << "no GPU device";
    EXPECT_EQ(first, second);
    EXPECT_NE(render(std::nullopt), render(std::nullopt));
}
