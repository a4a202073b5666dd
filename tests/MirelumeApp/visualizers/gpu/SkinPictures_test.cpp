// Every renderer skin of the table plays the demo phrase: at 320 × 190 its last frame is compared
// with the skin's reference picture in the tree (made once from this test's own output and looked
// at before it was kept), and at 1280 × 760 it is written under build/pictures for people to look
// at. Each skin that lands adds its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "GpuTestSupport.h"
#include "VizDemoPhrase.h"

using namespace viz_test;
using OrvaneKit::VisualizerSkinID;

namespace {

const VisualizerSkinID kSkins[] = {
    VisualizerSkinID::signalFlow,    VisualizerSkinID::coralBloom, VisualizerSkinID::cymaticBasin,
    VisualizerSkinID::liquidMercury, VisualizerSkinID::fireflies,
};

std::unique_ptr<gpu::Device> device() {
    setenv("LP_NUM_THREADS", "2", 0);
    return gpu_test::makeDevice();
}

TEST(SkinPictures, EachSkinMatchesItsReferenceAndIsDrawnLarge) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const VisualizerSkinID skin : kSkins) {
        const std::string name(OrvaneKit::rawValue(skin));
        SCOPED_TRACE(name);
        const DemoPhraseResult small = playDemoPhrase(*dev, {skin, 90, 320, 190, 7});
        ASSERT_FALSE(small.unavailable.has_value()) << *small.unavailable;
        const std::string written = gpu_test::writePng(small.picture, "viz_" + name + "_320x190");
        const std::string reference =
            std::string(MIRELUME_SOURCE_DIR) + "/tests/data/viz/" + name + "_320x190.png";
        gpu_test::Picture expected;
        ASSERT_TRUE(gpu_test::readPng(reference, expected))
            << "no reference picture; look at " << written << " and copy it to " << reference;
        ASSERT_EQ(expected.width, 320);
        ASSERT_EQ(expected.height, 190);
        const std::size_t pixels = 320u * 190u;
        std::size_t close = 0;
        double sum = 0;
        for (std::size_t i = 0; i < pixels; ++i) {
            int worst = 0;
            for (std::size_t c = 0; c < 3; ++c) {
                const int delta =
                    std::abs(int(small.picture.bgra[i * 4 + c]) - int(expected.bgra[i * 4 + c]));
                sum += delta;
                worst = std::max(worst, delta);
            }
            close += worst <= 4 ? 1 : 0;
        }
        EXPECT_LE(sum / static_cast<double>(pixels * 3), 1.0) << "actual: " << written;
        EXPECT_GE(static_cast<double>(close) / static_cast<double>(pixels), 0.995) << "actual: " << written;

        const DemoPhraseResult large = playDemoPhrase(*dev, {skin, 90, 1280, 760, 7});
        ASSERT_FALSE(large.unavailable.has_value());
        gpu_test::writePng(large.picture, "viz_" + name + "_1280x760");
    }
}

} // namespace
