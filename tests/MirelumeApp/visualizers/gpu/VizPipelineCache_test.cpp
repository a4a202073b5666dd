// The pipeline cache, the shader check and the factory on the real GPU layer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "GpuTestSupport.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/CloudVizRenderer.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/InkPalette.h"
#include "visualizers/gpu/VizRendererFactory.h"
#include "visualizers/gpu/VizShaderCheck.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

namespace {

std::unique_ptr<gpu::Device> device() {
    setenv("LP_NUM_THREADS", "2", 0);
    return gpu_test::makeDevice();
}

constexpr const char* kSmallLibrary = R"(
// @function fill compute
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Out { float values[]; };
void main() { values[gl_GlobalInvocationID.x] = 1.0; }

// @function quad_v vertex
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }

// @function quad_f fragment
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0); }

// @function other_f fragment
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(0.5); }
)";

void bgra(gpu::RenderPipelineDescriptor& d) {
    d.colorAttachments[0].pixelFormat = gpu::PixelFormat::bgra8Unorm;
}

} // namespace

TEST(VizPipelineCache, PipelinesAreMadeOnceAndFailuresCacheNothing) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, dev->makeLibrary(kSmallLibrary));
    ASSERT_TRUE(cache.library());

    const auto first = cache.computePipeline("fill");
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.computePipeline("fill"), first);
    EXPECT_EQ(cache.computeCount(), 1u);

    try {
        cache.computePipeline("coral_step");
        ADD_FAILURE() << "a missing kernel must throw";
    } catch (const VizError& error) {
        EXPECT_EQ(error.description(), "Metal function not found: coral_step");
    }
    EXPECT_EQ(cache.computeCount(), 1u);

    const auto render = cache.renderPipeline("quad", "quad_v", "quad_f", bgra);
    ASSERT_TRUE(render);
    EXPECT_EQ(cache.renderPipeline("quad", "missing_v", "other_f", bgra), render)
        << "a key already present wins over the function names";
    EXPECT_THROW(cache.renderPipeline("quad2", "quad_v", "nope_f", bgra), VizError);
    EXPECT_EQ(cache.renderCount(), 1u);
}

TEST(VizShaderCheck, CloudPassesOverAnEmptyDefaultLibraryWhileBundleSkinsFail) {
    auto dev = device();
    ASSERT_TRUE(dev);
    auto defaultLibrary = VizMetalLibrary::make(*dev);
    ASSERT_TRUE(defaultLibrary) << "the embedded default library compiles";
    VizShaderCheck check(*dev, defaultLibrary);
    EXPECT_EQ(check.check(VisualizerSkinID::cloud), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::coralBloom), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::turing), "shader 'turing_seed' missing (+6 more)");
    EXPECT_EQ(check.check(VisualizerSkinID::veilChoir), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::ink), std::nullopt); // its source is inline

    VizShaderCheck without(*dev, nullptr);
    EXPECT_EQ(without.check(VisualizerSkinID::scope), "shader 'scope_v' missing (+2 more)");
    EXPECT_EQ(without.check(VisualizerSkinID::cloud), std::nullopt);
}

TEST(VizRendererFactory, TheBuiltSkinsAreMadeAndSkinsWithoutAHostRendererGiveNone) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    for (auto skin : OrvaneKit::EnumCases<VisualizerSkinID>::values) {
        auto renderer = VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7);
        const bool built = skin == VisualizerSkinID::cloud || skin == VisualizerSkinID::signalFlow ||
                           skin == VisualizerSkinID::wordFlipper ||
                           skin == VisualizerSkinID::wordFlipperPaper ||
                           skin == VisualizerSkinID::coralBloom || skin == VisualizerSkinID::cymaticBasin ||
                           skin == VisualizerSkinID::liquidMercury || skin == VisualizerSkinID::fireflies ||
                           skin == VisualizerSkinID::koiPond || isInkSkin(skin);
        EXPECT_EQ(renderer != nullptr, built) << static_cast<int>(skin);
        if (renderer) {
            EXPECT_EQ(renderer->skinID(), skin);
        }
    }
    // The cloud compiles its own source; the others take their pipelines from the cache: the
    // signal flow three render pipelines, the coral four kernels and its present pass, the two
    // basin looks three shared kernels and a present pass each, the fireflies two of each, the koi
    // pond its fish and present passes; the ink skins compile their own source.
    EXPECT_EQ(cache.computeCount(), 9u);
    EXPECT_EQ(cache.renderCount(), 10u);
    EXPECT_FALSE(SkinDeviceSupport::obsidianBloomSupported(nullptr));
    if (dev->name().find("llvmpipe") != std::string::npos) {
        EXPECT_FALSE(SkinDeviceSupport::obsidianBloomSupported(dev.get()));
    }
    EXPECT_NE(VizRendererFactory::freshSeed(), VizRendererFactory::freshSeed());
}

namespace {

std::vector<std::uint8_t> drawCloud(gpu::Device& dev, VizPipelineCache& cache,
                                    std::optional<std::uint64_t> seed) {
    auto renderer =
        VizRendererFactory::make(VisualizerSkinID::cloud, dev, cache, gpu::PixelFormat::bgra8Unorm, seed);
    gpu::OffscreenTarget target(dev, 160, 96);
    if (!renderer || !target.valid()) return {};
    VizFrameInput frame;
    frame.viewSize = frame.drawableSize = {160, 96};
    for (int i = 0; i < 8; ++i) {
        OrvaneKit::VizImpulse impulse{};
        impulse.position = {0.1f + 0.1f * static_cast<float>(i), 0.5f};
        impulse.amplitude = 0.8f;
        impulse.size = 0.5f;
        impulse.pitchRatio = 1.0f;
        frame.impulses.push_back(impulse);
    }
    for (int k = 0; k < 12; ++k) {
        auto commands = dev.makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer->encode(*commands, pass, frame);
        commands->commit();
        commands->waitUntilCompleted();
    }
    return target.readback();
}

} // namespace

TEST(VizRendererFactory, CloudsWithTheSameReplaySeedDrawAlikeAndWithoutOneDiffer) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    const auto a = drawCloud(*dev, cache, 99);
    const auto b = drawCloud(*dev, cache, 99);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(drawCloud(*dev, cache, std::nullopt), drawCloud(*dev, cache, std::nullopt));
}

TEST(CloudVizRenderer, APassWithoutATargetIsSkippedAndResetEmptiesThePool) {
    auto dev = device();
    ASSERT_TRUE(dev);
    auto cloud = CloudVizRenderer::make(*dev, gpu::PixelFormat::bgra8Unorm, 5);
    ASSERT_TRUE(cloud);
    VizFrameInput frame;
    frame.viewSize = frame.drawableSize = {160, 96};
    frame.impulses.push_back(OrvaneKit::VizImpulse{});

    auto commands = dev->makeCommandBuffer();
    cloud->encode(*commands, gpu::RenderPassDescriptor{}, frame);
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_TRUE(cloud->planner().particles().empty()) << "no encoder, no step";

    gpu::OffscreenTarget target(*dev, 160, 96);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {
        target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    commands = dev->makeCommandBuffer();
    cloud->encode(*commands, pass, frame);
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_GT(cloud->lastInstanceCount(), 0u);

    VizRenderer& renderer = *cloud;
    renderer.reset(OrvaneKit::VizResetReason::userRequested);
    EXPECT_TRUE(cloud->planner().particles().empty());
}
