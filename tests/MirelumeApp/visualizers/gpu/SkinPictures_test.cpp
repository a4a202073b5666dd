// Every renderer skin of the table plays the demo phrase: at 320 × 190 its last frame is compared
// with the skin's reference picture in the tree (made once from this test's own output and looked
// at before it was kept), and at 1280 × 760 it is written under build/pictures for people to look
// at. Each skin that lands adds its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "VizDemoPhrase.h"
#include "visualizers/InkPalette.h"

using namespace viz_test;
using OrvaneKit::VisualizerSkinID;

namespace {

struct SkinRow {
    VisualizerSkinID skin;
    bool gestures;     // the phrase plays the gesture script
    bool slow = false; // one more skin of a look already in the fast set: labelled slow
};
// clang-format off
const SkinRow kSkins[] = {
    {VisualizerSkinID::signalFlow, false},       {VisualizerSkinID::coralBloom, true},
    {VisualizerSkinID::cymaticBasin, true},      {VisualizerSkinID::liquidMercury, true},
    {VisualizerSkinID::fireflies, true},         {VisualizerSkinID::wordFlipper, false},
    {VisualizerSkinID::wordFlipperPaper, false}, {VisualizerSkinID::koiPond, true},
    {VisualizerSkinID::ink, true},
    {VisualizerSkinID::inkCherry, true, true},
    {VisualizerSkinID::inkSquid, true, true},
    {VisualizerSkinID::inkCreamsicle, true, true},
    {VisualizerSkinID::inkCurrent, true},
    {VisualizerSkinID::inkBio, true, true},
    {VisualizerSkinID::inkJetStream, true, true},
    {VisualizerSkinID::inkMagma, true, true},
    {VisualizerSkinID::fieldBands, true},
    {VisualizerSkinID::fieldHalftone, true},
    {VisualizerSkinID::fieldRorschach, true},
    {VisualizerSkinID::fieldAscii, true},
    {VisualizerSkinID::fieldRorschachWall, true},
};
// clang-format on

std::vector<SkinRow> rowsWhere(bool slow, bool gesturesOnly) {
    std::vector<SkinRow> rows;
    for (const SkinRow& row : kSkins)
        if (row.slow == slow && (row.gestures || !gesturesOnly)) rows.push_back(row);
    return rows;
}

void PrintTo(const SkinRow& row, std::ostream* out) { *out << OrvaneKit::rawValue(row.skin); }

std::unique_ptr<gpu::Device> device() {
    setenv("LP_NUM_THREADS", "2", 0);
    return gpu_test::makeDevice();
}

std::string skinName(const ::testing::TestParamInfo<SkinRow>& info) {
    return std::string(OrvaneKit::rawValue(info.param.skin));
}

class SkinPictures : public ::testing::TestWithParam<SkinRow> {};

TEST_P(SkinPictures, TheSkinMatchesItsReferenceAndIsDrawnLarge) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const VisualizerSkinID skin = GetParam().skin;
    const bool gestures = GetParam().gestures;
    const std::string name(OrvaneKit::rawValue(skin));
    SCOPED_TRACE(name);
    DemoPhraseOptions smallRun{skin, 90, 320, 190, 7};
    smallRun.gestures = gestures;
    const DemoPhraseResult small = playDemoPhrase(*dev, smallRun);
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
            const int delta = std::abs(int(small.picture.bgra[i * 4 + c]) - int(expected.bgra[i * 4 + c]));
            sum += delta;
            worst = std::max(worst, delta);
        }
        close += worst <= 4 ? 1 : 0;
    }
    EXPECT_LE(sum / static_cast<double>(pixels * 3), 1.0) << "actual: " << written;
    EXPECT_GE(static_cast<double>(close) / static_cast<double>(pixels), 0.995) << "actual: " << written;

    DemoPhraseOptions largeRun{skin, 90, 1280, 760, 7};
    largeRun.gestures = gestures;
    const DemoPhraseResult large = playDemoPhrase(*dev, largeRun);
    ASSERT_FALSE(large.unavailable.has_value());
    gpu_test::writePng(large.picture, "viz_" + name + "_1280x760");
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinPictures, ::testing::ValuesIn(rowsWhere(false, false)), skinName);
INSTANTIATE_TEST_SUITE_P(SlowSkins, SkinPictures, ::testing::ValuesIn(rowsWhere(true, false)), skinName);

// Per quadrant (top left, top right, bottom left, bottom right): the summed channel differences.
std::array<double, 4> quadrantDifference(const gpu_test::Picture& a, const gpu_test::Picture& b) {
    std::array<double, 4> sums{};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const auto pa = a.at(x, y), pb = b.at(x, y);
            const int q = (y >= a.height / 2 ? 2 : 0) + (x >= a.width / 2 ? 1 : 0);
            sums[static_cast<std::size_t>(q)] +=
                std::abs(pa.r - pb.r) + std::abs(pa.g - pb.g) + std::abs(pa.b - pb.b);
        }
    return sums;
}

// The skins the finger plays: at 1280 × 760, quality high, seed 7, the picture is mostly not the
// clear colour, a second run gives the same pixels, and the gesture's trace is strongest in the
// quadrant the finger dragged through.
class FingerSkinPictures : public ::testing::TestWithParam<SkinRow> {};

TEST_P(FingerSkinPictures, TheSkinDrawsRepeatablyAndWhereTheFingerWas) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const VisualizerSkinID skin = GetParam().skin;
    SCOPED_TRACE(std::string(OrvaneKit::rawValue(skin)));
    DemoPhraseOptions run{skin, 90, 1280, 760, 7};
    run.gestures = true;
    const DemoPhraseResult first = playDemoPhrase(*dev, run);
    ASSERT_FALSE(first.unavailable.has_value());
    std::size_t unlike = 0;
    for (int y = 0; y < 760; ++y)
        for (int x = 0; x < 1280; ++x) {
            const auto p = first.picture.at(x, y);
            unlike += (p.r != 9 || p.g != 10 || p.b != 15) ? 1 : 0;
        }
    EXPECT_GE(unlike * 20, 1280u * 760u) << unlike;
    const DemoPhraseResult second = playDemoPhrase(*dev, run);
    EXPECT_TRUE(first.picture.bgra == second.picture.bgra) << "a second run drew other pixels";
    run.gestures = false;
    const DemoPhraseResult untouched = playDemoPhrase(*dev, run);
    const auto d = quadrantDifference(first.picture, untouched.picture);
    EXPECT_GT(d[0], d[1]);
    EXPECT_GT(d[0], d[2]);
    EXPECT_GT(d[0], d[3]) << d[0] << " " << d[1] << " " << d[2] << " " << d[3];
}

// The ink fluid is chaotic: a stir changes the whole basin within a few dozen frames, so its finger
// check looks right after the drag (InkFluidEndToEnd).
std::vector<SkinRow> fingerSkins() {
    std::vector<SkinRow> rows;
    for (const SkinRow& row : rowsWhere(false, true))
        if (!MirelumeApp::isInkSkin(row.skin)) rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Skins, FingerSkinPictures, ::testing::ValuesIn(fingerSkins()), skinName);

} // namespace
