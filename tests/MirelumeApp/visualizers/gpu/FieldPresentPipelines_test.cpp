// The three field-and-present skins sharing one pipeline cache: seven distinct pipelines under
// their skins' keys, none built again by a second renderer of a skin, and each skin drawn (not the
// clear colour) by the factory's renderer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "FieldSkinTestSupport.h"
#include "GpuTestSupport.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

namespace {

TEST(FieldPresentPipelines, ThreeSkinsShareOneCacheWithoutCollisions) {
    // The last argument 0 keeps a thread count already set in the environment. The call comes
    // before the device is made, so that llvmpipe finds the value when it starts.
    setenv("LP_NUM_THREADS", "2", 0);
    auto dev = gpu_test::makeDevice();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    const VisualizerSkinID skins[] = {VisualizerSkinID::radialMandala, VisualizerSkinID::juliaSpiral,
                                      VisualizerSkinID::newtonBasins};
    std::vector<std::unique_ptr<VizRenderer>> renderers;
    for (auto skin : skins) {
        renderers.push_back(
            VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, std::nullopt));
        // The assertion stops the test before the null renderer is used on the next line.
        ASSERT_NE(renderers.back(), nullptr) << OrvaneKit::rawValue(skin);
        EXPECT_EQ(renderers.back()->skinID(), skin);
    }
    // If two skins shared a key, one would get the other's pipeline and the count would fall below
    // seven.
    EXPECT_EQ(cache.renderCount(), 7u);
    EXPECT_EQ(cache.computeCount(), 0u);
    // A second renderer of a skin already built must find its pipelines in the cache, so the count
    // stays at seven.
    auto second = VizRendererFactory::make(VisualizerSkinID::radialMandala, *dev, cache,
                                           gpu::PixelFormat::bgra8Unorm, std::nullopt);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cache.renderCount(), 7u);

    for (auto& renderer : renderers) {
        SCOPED_TRACE(std::string(OrvaneKit::rawValue(renderer->skinID())));
        // Each renderer gets its size and a reset before its first encode, and the frame below
        // repeats that size and quality.
        renderer->drawableSizeWillChange({160, 96}, OrvaneKit::VizQuality::low);
        renderer->reset(OrvaneKit::VizResetReason::selected);
        auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, 160, 96);
        gpu::RenderPassDescriptor pass;
        // The clear colour is pure magenta, so a pixel the present did not cover still reads
        // exactly 255, 0, 255.
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {1, 0, 1, 1}};
        auto cb = dev->makeCommandBuffer();
        renderer->encode(*cb, pass, field_test::frameAt(0, {160, 96}, OrvaneKit::VizQuality::low));
        cb->commit();
        cb->waitUntilCompleted();
        const auto picture = gpu_test::readBgra(*target);
        std::size_t magenta = 0;
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 160; ++x) {
                const auto p = picture.at(x, y);
                // The match is exact in all three channels, so a drawn pixel that merely comes
                // close to magenta is not counted as uncovered.
                magenta += (p.r == 255 && p.g == 0 && p.b == 255) ? 1 : 0;
            }
        EXPECT_EQ(magenta, 0u) << "the present covers the whole drawable";
    }
}

} // namespace
