// The Newton basins on llvmpipe through the real factory: missing functions are named, the
// field's convergence counts agree with the CPU probe over the same 640 × 640 grid, the first
// frame's ink is the field itself (the pair was cleared and nothing decayed into it), and a tap
// turns the hue page, three come round again (written for people to look at), the same pixels on a second
// run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FieldSkinTestSupport.h"
#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "OrvaneKit/Simulations/NewtonBasinsField.h"
#include "VizDemoPhrase.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/NewtonBasinsRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

namespace {

using viz_test::device;

TEST(NewtonBasinsEndToEnd, MissingFunctionsAreNamed) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const std::string name : {"newton_fs_v", "newton_field_f", "newton_flow_f", "newton_present_f"}) {
        SCOPED_TRACE(name);
        VizPipelineCache cache(*dev, dev->makeLibrary(field_test::withoutFunction(name)));
        try {
            NewtonBasinsRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
            ADD_FAILURE() << "a missing function must throw";
        } catch (const VizError& error) {
            EXPECT_EQ(error.description(), "Metal function not found: " + name);
        }
        EXPECT_EQ(VizRendererFactory::make(VisualizerSkinID::newtonBasins, *dev, cache,
                                           gpu::PixelFormat::bgra8Unorm, std::nullopt),
                  nullptr);
    }
}

TEST(NewtonBasinsEndToEnd, TheFieldAgreesWithTheProbeAndTheFirstInkIsTheField) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    NewtonBasinsRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({1280, 760}, VizQuality::high);
    renderer.reset(OrvaneKit::VizResetReason::selected);
    VizFrameInput f = field_test::frameAt(0);
    f.noteOnsets = {{1, 60, 1.0f, 1}};
    field_test::drawFrame(*dev, renderer, f);

    const auto fieldTexels = field_test::readHalfTexture(*renderer.texture("field"));
    ASSERT_EQ(fieldTexels.size(), 640u * 640u * 4u);
    const auto& sim = renderer.planner().sim();
    const auto gpuSm = field_test::markedAlphas(fieldTexels);
    const auto cpuSm = OrvaneKit::NewtonBasinsProbe::convergedSm(sim.rootPositions(), 1.6f, 34, 640);
    ASSERT_GT(cpuSm.size(), 300000u);
    const double counts = static_cast<double>(gpuSm.size()), expected = static_cast<double>(cpuSm.size());
    EXPECT_NEAR(counts, expected, 0.005 * expected);
    for (float q : {0.3f, 0.985f})
        EXPECT_NEAR(field_test::quantile(gpuSm, q), field_test::quantile(cpuSm, q), 0.25f) << q;

    // The ink written this frame (flow1) is the field's colour: decay 0 over a cleared pair.
    const auto ink = field_test::readHalfTexture(*renderer.texture("flow1"));
    ASSERT_EQ(ink.size(), fieldTexels.size());
    std::size_t same = 0;
    for (std::size_t i = 0; i < ink.size(); i += 4) {
        bool close = true;
        for (std::size_t ch = 0; ch < 3; ++ch)
            close = close && std::fabs(ink[i + ch] - fieldTexels[i + ch]) < 2e-3f;
        same += close ? 1 : 0;
    }
    EXPECT_EQ(same, 640u * 640u);
}

TEST(NewtonBasinsEndToEnd, ATapTurnsTheHuePage) {
    auto dev = device();
    ASSERT_TRUE(dev);
    viz_test::DemoPhraseOptions run{VisualizerSkinID::newtonBasins, 75, 1280, 760, 7};
    run.touch = field_test::threeTaps;
    const auto result = viz_test::playDemoPhrase(*dev, run);
    ASSERT_FALSE(result.unavailable.has_value()) << *result.unavailable;
    const auto* newton = dynamic_cast<const NewtonBasinsRenderer*>(result.renderer.get());
    ASSERT_NE(newton, nullptr);
    EXPECT_EQ(newton->planner().pageIndex(), 0) << "three taps over three pages come round again";
    gpu_test::writePng(result.picture, "viz_newtonBasins_taps_1280x760");

    // The first tap alone leaves the second page.
    viz_test::DemoPhraseOptions one{VisualizerSkinID::newtonBasins, 45, 1280, 760, 7};
    one.touch = field_test::threeTaps; // 45 frames: the second tap never comes
    const auto paged = viz_test::playDemoPhrase(*dev, one);
    ASSERT_FALSE(paged.unavailable.has_value());
    EXPECT_EQ(dynamic_cast<const NewtonBasinsRenderer*>(paged.renderer.get())->planner().pageIndex(), 1);
    gpu_test::writePng(paged.picture, "viz_newtonBasins_tap_1280x760");
    // Small replays are enough to show that the same frames draw the same pixels.
    one.width = 320;
    one.height = 190;
    const auto first = viz_test::playDemoPhrase(*dev, one);
    const auto again = viz_test::playDemoPhrase(*dev, one);
    EXPECT_TRUE(again.picture.bgra == first.picture.bgra) << "the same frames draw the same pixels";
}

} // namespace
