// The pipeline cache, the shader check and the factory on the real GPU layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "visualizers/VizError.h"
#include "visualizers/VizShaderPreflight.h"
#include "visualizers/gpu/CloudVizRenderer.h"
#include "visualizers/gpu/QvVizDeviceFacts.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/InkPalette.h"
#include "visualizers/gpu/VizRendererFactory.h"
#include "visualizers/gpu/VizShaderCheck.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

namespace {

using viz_test::device;

// Holds one kernel, one vertex function and two fragment functions, each under its own marker
// line. other_f is a real function that differs from quad_f, so a lookup under a used key can name
// something that exists and still must not be built.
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

// Passed to renderPipeline as the step that fills in the descriptor; it sets the colour format
// alone.
void bgra(gpu::RenderPipelineDescriptor& d) {
    d.colorAttachments[0].pixelFormat = gpu::PixelFormat::bgra8Unorm;
}

} // namespace

TEST(VizPipelineCache, PipelinesAreMadeOnceAndFailuresCacheNothing) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, dev->makeLibrary(kSmallLibrary));
    ASSERT_TRUE(cache.library());

    // The equal result and the count staying at 1 together show that the second request was
    // answered from the cache.
    const auto first = cache.computePipeline("fill");
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.computePipeline("fill"), first);
    EXPECT_EQ(cache.computeCount(), 1u);

    // A try block rather than EXPECT_THROW, because the message is checked as well. ADD_FAILURE
    // only records the failure, so the test still goes on to the count below.
    try {
        cache.computePipeline("coral_step");
        ADD_FAILURE() << "a missing kernel must throw";
    } catch (const VizError& error) {
        EXPECT_EQ(error.description(), "Metal function not found: coral_step");
    }
    // Still the one entry for fill: the failed lookup left nothing behind under its name.
    EXPECT_EQ(cache.computeCount(), 1u);

    const auto render = cache.renderPipeline("quad", "quad_v", "quad_f", bgra);
    ASSERT_TRUE(render);
    // missing_v is not in the library, so this call would throw if the names were looked up again.
    // The key alone decides, which means a caller that wants other functions must also use another
    // key.
    EXPECT_EQ(cache.renderPipeline("quad", "missing_v", "other_f", bgra), render)
        << "a key already present wins over the function names";
    // A new key gets past the cached entry, and the vertex function is valid, so the missing
    // fragment function is what makes this throw. The count then has to stay at 1.
    EXPECT_THROW(cache.renderPipeline("quad2", "quad_v", "nope_f", bgra), VizError);
    EXPECT_EQ(cache.renderCount(), 1u);
}

TEST(VizShaderCheck, CloudPassesOverAnEmptyDefaultLibraryWhileBundleSkinsFail) {
    auto dev = device();
    ASSERT_TRUE(dev);
    auto defaultLibrary = VizMetalLibrary::make(*dev);
    ASSERT_TRUE(defaultLibrary) << "the embedded default library compiles";
    VizShaderCheck check(*dev, defaultLibrary);
    // An empty optional means that no problem was found for the skin.
    EXPECT_EQ(check.check(VisualizerSkinID::cloud), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::coralBloom), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::frost), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::juliaBloom), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::turing), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::veilChoir), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::ink), std::nullopt); // its source is inline
    EXPECT_EQ(check.check(VisualizerSkinID::fractalTree), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::harmonicFilaments), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::harmonograph), std::nullopt);
    EXPECT_EQ(check.check(VisualizerSkinID::rosette), std::nullopt);

    // With no library at all, scope reports the first missing name and how many more there are:
    // one named plus two makes three functions. Cloud still passes, so its answer does not hang on
    // the default library.
    VizShaderCheck without(*dev, nullptr);
    EXPECT_EQ(without.check(VisualizerSkinID::scope), "shader 'scope_v' missing (+2 more)");
    EXPECT_EQ(without.check(VisualizerSkinID::cloud), std::nullopt);
}

// Every skin whose shader functions are all present gets a renderer drawing that skin, and no
// other skin does (so a skin cannot land with its shaders but without its factory row, or the
// reverse); the views the editor shows itself and the obsidian bloom on a software rasteriser
// give none. A second round reuses every pipeline the first made.
TEST(VizRendererFactory, ExactlyTheSkinsWhoseShadersArePresentAreMade) {
    auto dev = device();
    ASSERT_TRUE(dev);
    // The cache and the check share this library, so the factory and the expected result are
    // judged against the same set of functions.
    auto library = VizMetalLibrary::make(*dev);
    VizPipelineCache cache(*dev, library);
    VizShaderCheck check(*dev, library);
    int built = 0;
    for (auto skin : OrvaneKit::EnumCases<VisualizerSkinID>::values) {
        auto renderer = VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7);
        const bool hostDrawn = VizShaderPreflight::requirement(skin).has_value();
        // The device is asked about the obsidian bloom alone; for every other skin the first
        // comparison is already true and the call is skipped.
        const bool deviceAllows =
            skin != VisualizerSkinID::obsidianBloom || SkinDeviceSupport::obsidianBloomSupported();
        const auto problem = check.check(skin);
        // Comparing two booleans tests both directions at once: a renderer that should not exist
        // fails just as a missing one does.
        EXPECT_EQ(renderer != nullptr, hostDrawn && deviceAllows && !problem)
            << OrvaneKit::rawValue(skin) << ": " << problem.value_or("shaders present");
        if (renderer) {
            EXPECT_EQ(renderer->skinID(), skin);
            ++built;
        }
    }
    // The loop above would also pass if the check and the factory agreed that a skin is absent.
    // These six must really be made, whatever the check says.
    for (auto skin :
         {VisualizerSkinID::cloud, VisualizerSkinID::signalFlow, VisualizerSkinID::coralBloom,
          VisualizerSkinID::cymaticBasin, VisualizerSkinID::fireflies, VisualizerSkinID::wordFlipper})
        EXPECT_TRUE(VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7))
            << OrvaneKit::rawValue(skin);
    EXPECT_GE(built, 9);
    // The counts are taken once each skin has been through the factory. The second round throws
    // its renderers away, so a count that grew could only mean a pipeline was built again instead
    // of being found.
    const std::size_t compute = cache.computeCount(), render = cache.renderCount();
    EXPECT_GT(compute, 0u);
    EXPECT_GT(render, 0u);
    for (auto skin : OrvaneKit::EnumCases<VisualizerSkinID>::values)
        VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7);
    EXPECT_EQ(cache.computeCount(), compute);
    EXPECT_EQ(cache.renderCount(), render);
    // llvmpipe is Mesa's software rasteriser, so this part runs only where the device name shows
    // that it is in use.
    if (dev->name().find("llvmpipe") != std::string::npos) {
        // Below the floor: the obsidian bloom is refused before anything is built.
        EXPECT_FALSE(SkinDeviceSupport::obsidianBloomSupported());
        // Compute and render pipelines are added together, so one of either kind made before the
        // refusal would show.
        const auto before = cache.computeCount() + cache.renderCount();
        EXPECT_EQ(VizRendererFactory::make(VisualizerSkinID::obsidianBloom, *dev, cache,
                                           gpu::PixelFormat::bgra8Unorm, 7),
                  nullptr);
        EXPECT_EQ(cache.computeCount() + cache.renderCount(), before);
    }
    EXPECT_NE(VizRendererFactory::freshSeed(), VizRendererFactory::freshSeed());
}

namespace {

// Draws the same input through a new renderer and returns the pixels, so that two calls differ in
// nothing but the seed. The result is empty when the renderer or the target could not be made.
std::vector<std::uint8_t> drawCloud(gpu::Device& dev, VizPipelineCache& cache,
                                    std::optional<std::uint64_t> seed) {
    auto renderer =
        VizRendererFactory::make(VisualizerSkinID::cloud, dev, cache, gpu::PixelFormat::bgra8Unorm, seed);
    gpu::OffscreenTarget target(dev, 160, 96);
    if (!renderer || !target.valid()) return {};
    VizFrameInput frame;
    frame.viewSize = frame.drawableSize = {160, 96};
    // Eight impulses in a row across the middle, with x running from 0.1 to 0.8.
    for (int i = 0; i < 8; ++i) {
        OrvaneKit::VizImpulse impulse{};
        impulse.position = {0.1f + 0.1f * static_cast<float>(i), 0.5f};
        impulse.amplitude = 0.8f;
        impulse.size = 0.5f;
        impulse.pitchRatio = 1.0f;
        frame.impulses.push_back(impulse);
    }
    // Twelve passes let the renderer's state build up from the same frame. Each pass clears the
    // target first, so the pixels read back show the last pass only.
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
    // Two failed draws would both be empty and so compare equal; this stops such a pair from
    // passing as alike.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // No seed is handed over here, so each renderer has to come by its own. Two empty results
    // would be equal and fail this line.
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
    // The default descriptor has no texture to draw into. The frame does carry an impulse, so a
    // planner that stepped anyway would have something to work with.
    cloud->encode(*commands, gpu::RenderPassDescriptor{}, frame);
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_TRUE(cloud->planner().particles().empty()) << "no encoder, no step";

    gpu::OffscreenTarget target(*dev, 160, 96);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {
        target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    // A committed command buffer takes no more work, so the second pass needs a new one.
    commands = dev->makeCommandBuffer();
    cloud->encode(*commands, pass, frame);
    commands->commit();
    commands->waitUntilCompleted();
    // The same frame draws once it has a target, so the empty pool above came from the missing
    // target and not from an impulse that gives nothing.
    EXPECT_GT(cloud->lastInstanceCount(), 0u);

    VizRenderer& renderer = *cloud;
    renderer.reset(OrvaneKit::VizResetReason::userRequested);
    EXPECT_TRUE(cloud->planner().particles().empty());
}

// The obsidian bloom's answer is worked out once, whichever threads ask first (here: eight at once,
// as the editor and an export thread may), and every thread gets the same.
TEST(SkinDeviceSupport, ManyThreadsAskingFirstGetOneAnswer) {
    // Starts at -1 so that a slot never written differs from both answers. The elements are ints
    // because neighbouring vector<bool> elements can share a byte, and writing those from several
    // threads would be a data race.
    std::vector<int> answers(8, -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back(
            [&answers, i] { answers[i] = SkinDeviceSupport::obsidianBloomSupported() ? 1 : 0; });
    // Joining makes each thread's write visible here, and it keeps answers alive for as long as a
    // thread holds a reference to it.
    for (auto& t : threads) t.join();
    for (int a : answers) EXPECT_EQ(a, answers.front());
    EXPECT_EQ(answers.front() == 1, QvVizDeviceFacts::probed().obsidianBloomSupported);
    auto dev = device();
    ASSERT_TRUE(dev);
    // Works the answer out again from this test's own device: the bloom is supported exactly when
    // the detected tier is not belowFloor.
    EXPECT_EQ(answers.front() == 1, MbulbTiers::detect(QvVizDeviceFacts::factsOf(*dev),
                                                       MbulbTiers::lowPowerMode()) != MbulbTier::belowFloor);
}
