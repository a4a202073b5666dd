// The spiral bloom on llvmpipe through the real factory: missing functions are named, the field
// holds the Julia set's escape values where the CPU iteration finds them, and taps draw their
// palettes (written for people to look at), the same pixels on a second run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FieldSkinTestSupport.h"
#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "gpu/DefaultLibrary.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/SpiralBloomRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

namespace {

using viz_test::device;

TEST(SpiralBloomEndToEnd, MissingFunctionsAreNamed) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const std::string name : {"spiral_fs_v", "spiral_field_f", "spiral_present_f"}) {
        SCOPED_TRACE(name);
        VizPipelineCache cache(*dev, dev->makeLibrary(field_test::withoutFunction(name)));
        try {
            SpiralBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
            ADD_FAILURE() << "a missing function must throw";
        } catch (const VizError& error) {
            EXPECT_EQ(error.description(), "Metal function not found: " + name);
        }
        EXPECT_EQ(VizRendererFactory::make(VisualizerSkinID::juliaSpiral, *dev, cache,
                                           gpu::PixelFormat::bgra8Unorm, std::nullopt),
                  nullptr);
    }
}

// Where z <- z^2 + c escapes from the plane point of texel (x, y) of an edge-wide field.
bool escapes(OrvaneKit::Point2 c, int x, int y, int edge) {
    float zx = ((static_cast<float>(x) + 0.5f) / static_cast<float>(edge) - 0.5f) * 2.4f;
    float zy = ((static_cast<float>(y) + 0.5f) / static_cast<float>(edge) - 0.5f) * 2.4f;
    for (int k = 0; k < 56; ++k) {
        const float nx = zx * zx - zy * zy + c.x;
        zy = 2.0f * zx * zy + c.y;
        zx = nx;
        if (zx * zx + zy * zy > 256.0f) return true;
    }
    return false;
}

TEST(SpiralBloomEndToEnd, TheFieldMarksWhereTheJuliaSetEscapes) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    SpiralBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({1280, 760}, VizQuality::low);
    field_test::drawFrame(*dev, renderer, field_test::frameAt(0, {1280, 760}, VizQuality::low));
    ASSERT_EQ(renderer.field()->width(), 256);
    const auto texels = field_test::readHalfTexture(*renderer.field());
    const auto c = renderer.planner().cCurrent();
    std::size_t agree = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            agree +=
                (texels[(static_cast<std::size_t>(y) * 256 + x) * 4 + 3] >= 0.0f) == escapes(c, x, y, 256);
    EXPECT_GE(agree, 256u * 256u * 995 / 1000);
}

TEST(SpiralBloomEndToEnd, ThreeTapsDrawARotatedPalette) {
    auto dev = device();
    ASSERT_TRUE(dev);
    viz_test::DemoPhraseOptions run{VisualizerSkinID::juliaSpiral, 75, 1280, 760, 7};
    run.touch = field_test::threeTaps;
    const auto result = viz_test::playDemoPhrase(*dev, run);
    ASSERT_FALSE(result.unavailable.has_value()) << *result.unavailable;
    const auto* spiral = dynamic_cast<const SpiralBloomRenderer*>(result.renderer.get());
    ASSERT_NE(spiral, nullptr);
    SpiralBloomPlanner expected;
    for (std::uint32_t g = 1; g <= 3; ++g)
        expected.applyTapPerturbation(field_test::threeTaps(10 + 20 * static_cast<int>(g)));
    EXPECT_EQ(spiral->planner().paletteIndex(), expected.paletteIndex());
    gpu_test::writePng(result.picture, "viz_juliaSpiral_taps_1280x760");

    // The first tap alone turns the ocean palette to the violet one.
    viz_test::DemoPhraseOptions one{VisualizerSkinID::juliaSpiral, 45, 1280, 760, 7};
    one.touch = field_test::threeTaps; // 45 frames: the second tap never comes
    const auto turned = viz_test::playDemoPhrase(*dev, one);
    ASSERT_FALSE(turned.unavailable.has_value());
    EXPECT_EQ(dynamic_cast<const SpiralBloomRenderer*>(turned.renderer.get())->planner().paletteIndex(), 2);
    gpu_test::writePng(turned.picture, "viz_juliaSpiral_tap_1280x760");
    // Small replays are enough to show that the same frames draw the same pixels.
    one.width = 320;
    one.height = 190;
    const auto first = viz_test::playDemoPhrase(*dev, one);
    const auto again = viz_test::playDemoPhrase(*dev, one);
    EXPECT_TRUE(again.picture.bgra == first.picture.bgra) << "the same frames draw the same pixels";
}

} // namespace
