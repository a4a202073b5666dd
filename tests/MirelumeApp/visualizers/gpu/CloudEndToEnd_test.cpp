// The whole road, engine to pixels, for the particle cloud: compared with a reference picture
// kept in the tree, replayed identically from its seed, and refused cleanly for skins that cannot
// be drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "VizLibraryText.h"
#include "visualizers/gpu/SkinDeviceSupport.h"

using namespace viz_test;
using MirelumeApp::SkinDeviceSupport;
using OrvaneKit::VisualizerSkinID;

namespace {

using viz_test::device;

const std::string kReference = std::string(MIRELUME_SOURCE_DIR) + "/tests/data/viz/cloud_320x190_seed7.png";

struct Difference {
    double meanAbsolute = 0;
    double withinFour = 0; // share of pixels within 4 levels in every channel
    gpu_test::Picture picture;
};

// Compares colour only and builds a picture of where the two differ. Both pictures must have the
// same size, since b is read with indexes counted from a; the test asserts the sizes first.
Difference compare(const gpu_test::Picture& a, const gpu_test::Picture& b) {
    Difference d;
    // Copied for its dimensions; the loop overwrites every byte.
    d.picture = a;
    const std::size_t pixels = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
    std::size_t close = 0;
    double sum = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int delta = std::abs(int(a.bgra[i * 4 + c]) - int(b.bgra[i * 4 + c]));
            sum += delta;
            worst = std::max(worst, delta);
            // Magnified eight times so that faint differences show: 4 levels become 32, and 32 or
            // more reach full brightness.
            d.picture.bgra[i * 4 + c] = static_cast<std::uint8_t>(std::min(255, delta * 8));
        }
        d.picture.bgra[i * 4 + 3] = 255;
        // The worst channel decides, so a pixel off by 5 in blue alone is not close.
        close += worst <= 4 ? 1 : 0;
    }
    d.meanAbsolute = sum / static_cast<double>(pixels * 3);
    d.withinFour = static_cast<double>(close) / static_cast<double>(pixels);
    return d;
}

} // namespace

TEST(CloudEndToEnd, TheDemoPhraseMatchesTheReferencePicture) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseResult result = playDemoPhrase(*dev, {});
    ASSERT_FALSE(result.unavailable.has_value()) << *result.unavailable;
    ASSERT_EQ(result.picture.width, 320);
    ASSERT_EQ(result.picture.height, 190);
    // Written before any comparison, so a failing run, or one without a reference, leaves a
    // picture to look at.
    const std::string written = gpu_test::writePng(result.picture, "viz_cloud_320x190_seed7");

    gpu_test::Picture reference;
    ASSERT_TRUE(gpu_test::readPng(kReference, reference))
        << "no reference picture; look at " << written << " and copy it to " << kReference;
    ASSERT_EQ(reference.width, 320);
    ASSERT_EQ(reference.height, 190);
    const Difference d = compare(result.picture, reference);
    // The two limits catch different faults. A shift of 3 levels everywhere keeps every pixel
    // within four but has a mean of 3. One pixel in a hundred off by 50 has a mean of only 0.5 but
    // leaves a share of 0.99.
    const bool passes = d.meanAbsolute <= 1.0 && d.withinFour >= 0.995;
    if (!passes) {
        gpu_test::writePng(d.picture, "viz_cloud_320x190_seed7_difference");
    }
    EXPECT_LE(d.meanAbsolute, 1.0) << "actual: " << written;
    EXPECT_GE(d.withinFour, 0.995) << "actual: " << written;
}

TEST(CloudEndToEnd, SameSeedSamePixelsOtherSeedOtherPixels) {
    auto dev = device();
    ASSERT_TRUE(dev);
    // Skin, frames, width, height and seed, in that order.
    const DemoPhraseOptions seven{VisualizerSkinID::cloud, 90, 320, 190, 7};
    DemoPhraseOptions eight = seven;
    eight.seed = 8;
    const auto a = playDemoPhrase(*dev, seven);
    const auto b = playDemoPhrase(*dev, seven);
    const auto c = playDemoPhrase(*dev, eight);
    ASSERT_FALSE(a.unavailable || b.unavailable || c.unavailable);
    // The impulses are compared before the pixels, so a failure shows whether the runs already
    // parted there or only in the drawing.
    EXPECT_EQ(a.impulseCounts, b.impulseCounts);
    EXPECT_EQ(a.firstImpulseX, b.firstImpulseX);
    EXPECT_EQ(a.picture.bgra, b.picture.bgra);
    EXPECT_NE(a.picture.bgra, c.picture.bgra);
}

TEST(CloudEndToEnd, OnsetsAndBurstsLandInTheFramesOfTheLaterNotes) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const auto result = playDemoPhrase(*dev, {});
    ASSERT_FALSE(result.unavailable);
    ASSERT_EQ(result.onsetCounts.size(), 90u);
    for (std::size_t k = 0; k < result.onsetCounts.size(); ++k) {
        // Every frame is checked, not just these three, so an onset that comes a frame late fails
        // twice: once where it is missing and once where it turns up.
        const bool noteFrame = k == 20 || k == 40 || k == 60;
        EXPECT_EQ(result.onsetCounts[k], noteFrame ? 1u : 0u) << "frame " << k;
        EXPECT_EQ(result.burstAt[k], noteFrame) << "frame " << k;
    }
}

TEST(CloudEndToEnd, SkinsThatCannotBeDrawnSayWhy) {
    auto dev = device();
    ASSERT_TRUE(dev);
    // A library without the obsidian bloom's shaders: the check names the first and counts the rest.
    DemoPhraseOptions withoutShaders{VisualizerSkinID::obsidianBloom, 3, 64, 38, 7};
    withoutShaders.librarySource = viz_test::libraryWithout("mbulb_");
    const auto obsidian = playDemoPhrase(*dev, withoutShaders);
    // One named and three more make four missing shaders. The result is an optional, and an empty
    // one equals no string, so a phrase that was drawn after all fails here.
    EXPECT_EQ(obsidian.unavailable, "Visualizer unavailable: shader 'mbulb_fs_v' missing (+3 more)");
    // With its shaders, a device below the skin's floor (a software rasteriser) gets no renderer.
    if (!SkinDeviceSupport::obsidianBloomSupported()) {
        // The library is whole this time, so the refusal comes from building the renderer, not
        // from the shader check. Devices that support the skin skip this case.
        const auto gated = playDemoPhrase(*dev, {VisualizerSkinID::obsidianBloom, 3, 64, 38, 7});
        EXPECT_EQ(gated.unavailable, "Visualizer unavailable: renderer failed to build");
    }
    // Refused on every device this test runs on, unlike the bloom above.
    const auto veil = playDemoPhrase(*dev, {VisualizerSkinID::veilChoir, 3, 64, 38, 7});
    EXPECT_EQ(veil.unavailable, "Visualizer unavailable: renderer failed to build");
}
