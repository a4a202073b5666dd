// The radial mandala on llvmpipe through the real factory and pipeline cache: missing functions are
// named (the vertex function first), a second renderer reuses the cached pipelines, the field's
// escape values agree with the CPU probe over the same 640 × 640 grid, and three taps draw the
// stepped wedges and palette (written for people to look at).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FieldSkinTestSupport.h"
#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "OrvaneKit/Simulations/RadialMandala.h"
#include "VizDemoPhrase.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/RadialMandalaRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

namespace {

using viz_test::device;

TEST(RadialMandalaEndToEnd, MissingFunctionsAreNamedVertexFirst) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const std::string name : {"mandala_fs_v", "mandala_field_f", "mandala_present_f"}) {
        SCOPED_TRACE(name);
        VizPipelineCache cache(*dev, dev->makeLibrary(field_test::withoutFunction(name)));
        try {
            RadialMandalaRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
            ADD_FAILURE() << "a missing function must throw";
        } catch (const VizError& error) {
            EXPECT_EQ(error.description(), "Metal function not found: " + name);
        }
        EXPECT_EQ(VizRendererFactory::make(VisualizerSkinID::radialMandala, *dev, cache,
                                           gpu::PixelFormat::bgra8Unorm, std::nullopt),
                  nullptr);
    }
}

TEST(RadialMandalaEndToEnd, TheFieldsEscapeValuesAgreeWithTheProbe) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    RadialMandalaRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    EXPECT_EQ(cache.renderCount(), 2u);
    RadialMandalaRenderer second(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    EXPECT_EQ(cache.renderCount(), 2u) << "the second renderer reuses both pipelines";

    renderer.drawableSizeWillChange({1280, 760}, VizQuality::high);
    renderer.reset(OrvaneKit::VizResetReason::selected);
    // Some seconds into the journey, mid-glide between fold counts.
    for (int k = 0; k < 3; ++k) {
        VizFrameInput f = field_test::frameAt(k);
        if (k == 1) {
            f.touch.active = true;
            f.touch.generation = 1;
        }
        field_test::drawFrame(*dev, renderer, f);
    }
    const auto& p = renderer.planner();
    ASSERT_EQ(renderer.field()->width(), 640);
    const auto gpuNu = field_test::markedAlphas(field_test::readHalfTexture(*renderer.field()));
    const auto cpuNu = OrvaneKit::RadialMandalaAutoRamp::escapedNu(p.c(), p.foldCountCurrent(), p.foldPhase(),
                                                                   0.65f, 256, 128, 640);
    ASSERT_GT(cpuNu.size(), 10000u);
    const double counts = static_cast<double>(gpuNu.size()), expected = static_cast<double>(cpuNu.size());
    EXPECT_NEAR(counts, expected, 0.005 * expected);
    EXPECT_NEAR(field_test::quantile(gpuNu, 0.78f), field_test::quantile(cpuNu, 0.78f), 0.25f);
}

TEST(RadialMandalaEndToEnd, ThreeTapsStepTheWedgesAndThePalette) {
    auto dev = device();
    ASSERT_TRUE(dev);
    viz_test::DemoPhraseOptions run{VisualizerSkinID::radialMandala, 75, 1280, 760, 7};
    run.touch = field_test::threeTaps;
    const auto result = viz_test::playDemoPhrase(*dev, run);
    ASSERT_FALSE(result.unavailable.has_value()) << *result.unavailable;
    const auto* mandala = dynamic_cast<const RadialMandalaRenderer*>(result.renderer.get());
    ASSERT_NE(mandala, nullptr);
    EXPECT_EQ(mandala->planner().foldCountTarget(), 10.0f);
    EXPECT_EQ(mandala->planner().paletteIndexCurrent(), 3);
    gpu_test::writePng(result.picture, "viz_radialMandala_taps_1280x760");
    // Small replays are enough to show that the same frames draw the same pixels.
    run.width = 320;
    run.height = 190;
    const auto first = viz_test::playDemoPhrase(*dev, run);
    const auto again = viz_test::playDemoPhrase(*dev, run);
    EXPECT_TRUE(again.picture.bgra == first.picture.bgra) << "the same frames draw the same pixels";
}

} // namespace
