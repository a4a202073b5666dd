// Every renderer skin of the table plays the demo phrase: at 320 × 190 its last frame is compared
// with the skin's reference picture in the tree (made once from this test's own output and looked
// at before it was kept), and at 1280 × 760 it is written under build/pictures for people to look
// at. Each skin that lands adds its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "VizReferencePicture.h"
#include "visualizers/InkPalette.h"
#include "visualizers/SkinThumbnailName.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace viz_test;
using MirelumeApp::skinOwnsItsThumbnail;
using MirelumeApp::skinThumbnailAssetName;
using MirelumeApp::VizMetalLibrary;
using MirelumeApp::VizPipelineCache;
using MirelumeApp::VizRendererFactory;
using OrvaneKit::VisualizerSkinID;

namespace {

struct SkinRow {
    VisualizerSkinID skin;
    bool gestures; // the phrase plays the gesture script
    // The quality the pictures are drawn at: a skin whose high quality costs seconds a frame on
    // the software rasteriser is drawn lower here (its benchmark measures every quality).
    OrvaneKit::VizQuality quality = OrvaneKit::VizQuality::high;
    bool slow = false; // one more skin of a look already in the fast set: labelled slow
};
// One row per line, so skins landing side by side add lines rather than rewrap the table.
// clang-format off
const SkinRow kSkins[] = {
    {VisualizerSkinID::signalFlow, false},
    {VisualizerSkinID::coralBloom, true},
    {VisualizerSkinID::cymaticBasin, true},
    {VisualizerSkinID::liquidMercury, true},
    {VisualizerSkinID::fireflies, true},
    {VisualizerSkinID::wordFlipper, false},
    {VisualizerSkinID::wordFlipperPaper, false},
    {VisualizerSkinID::koiPond, true},
    {VisualizerSkinID::fractalTree, true},
    {VisualizerSkinID::harmonicFilaments, true},
    {VisualizerSkinID::harmonograph, true},
    {VisualizerSkinID::rippleTank, false},
    {VisualizerSkinID::tidalGlass, false},
    {VisualizerSkinID::tidepool, false, OrvaneKit::VizQuality::low},
    {VisualizerSkinID::cloud, false},
    {VisualizerSkinID::clothMesh, true},
    {VisualizerSkinID::chladniDust, true},
    {VisualizerSkinID::auroraLoom, true},
    {VisualizerSkinID::oscilloscope, false},
    {VisualizerSkinID::scope, false},
    {VisualizerSkinID::trace, false},
    {VisualizerSkinID::seismograph, false},
    {VisualizerSkinID::guillocheSpiral, false},
    {VisualizerSkinID::radialMandala, false},
    {VisualizerSkinID::juliaSpiral, false},
    {VisualizerSkinID::newtonBasins, false},
    {VisualizerSkinID::frost, true},
    {VisualizerSkinID::juliaBloom, true},
    {VisualizerSkinID::spectrograph, false},
    {VisualizerSkinID::stringSheet, false},
    {VisualizerSkinID::turing, false},
    {VisualizerSkinID::rosette, false},
    {VisualizerSkinID::ink, true},
    {VisualizerSkinID::inkCherry, true, OrvaneKit::VizQuality::high, true},
    {VisualizerSkinID::inkSquid, true, OrvaneKit::VizQuality::high, true},
    {VisualizerSkinID::inkCreamsicle, true, OrvaneKit::VizQuality::high, true},
    {VisualizerSkinID::inkCurrent, true},
    {VisualizerSkinID::inkBio, true, OrvaneKit::VizQuality::high, true},
    {VisualizerSkinID::inkJetStream, true, OrvaneKit::VizQuality::high, true},
    {VisualizerSkinID::inkMagma, true, OrvaneKit::VizQuality::high, true},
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

// Skins the gesture script plays whose trace is not where the finger was: the tree bends all its
// forks and plants from the common root, the filaments bend only while the finger is down, the
// harmonograph's gestures only strum the engine. Each has its own check below instead.
bool fingerTraceIsElsewhere(VisualizerSkinID skin) {
    return skin == VisualizerSkinID::fractalTree || skin == VisualizerSkinID::harmonicFilaments ||
           skin == VisualizerSkinID::harmonograph;
}
// Where a run without the gesture script differs most from one with it.
enum class GestureMark {
    dragQuadrant,    // the top-left quadrant, the drag's
    touchedQuadrant, // the drag's or the tap's (bottom right)
    wholePicture,    // a tap changes the whole picture: it differs all over
};
GestureMark gestureMark(VisualizerSkinID skin) {
    switch (skin) {
        case VisualizerSkinID::frost: // the tap's smudge outlasts the drag's wipe of thin frost
            return GestureMark::touchedQuadrant;
        case VisualizerSkinID::juliaBloom: // the press turns the page to the next palette
            return GestureMark::wholePicture;
        default:
            return GestureMark::dragQuadrant;
    }
}

using viz_test::device;

// Each 2 x 2 block of pixels averaged into one (rounded): a smooth half-size picture.
gpu_test::Picture halved(const gpu_test::Picture& full) {
    gpu_test::Picture half{full.width / 2, full.height / 2, {}};
    half.bgra.resize(static_cast<std::size_t>(half.width) * half.height * 4);
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum +=
                            full.bgra[(static_cast<std::size_t>(2 * y + dy) * full.width + 2 * x + dx) * 4 +
                                      static_cast<std::size_t>(c)];
                half.bgra[(static_cast<std::size_t>(y) * half.width + x) * 4 + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
            }
    return half;
}

std::string skinName(const ::testing::TestParamInfo<SkinRow>& info) {
    return std::string(OrvaneKit::rawValue(info.param.skin));
}

class SkinPictures : public ::testing::TestWithParam<SkinRow> {};

TEST_P(SkinPictures, TheSkinMatchesItsReferenceAndIsDrawnLarge) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const auto [skin, gestures, quality, slow] = GetParam();
    const std::string name(OrvaneKit::rawValue(skin));
    SCOPED_TRACE(name);
    DemoPhraseOptions smallRun{skin, 90, 320, 190, 7};
    smallRun.gestures = gestures;
    smallRun.quality = quality;
    const DemoPhraseResult small = playDemoPhrase(*dev, smallRun);
    ASSERT_FALSE(small.unavailable.has_value()) << *small.unavailable;
    viz_test::expectMatchesReferencePicture(small.picture, name + "_320x190");

    if (skinOwnsItsThumbnail(skin)) {
        // The picker's picture: the phrase in a square, halved by averaging each 2 x 2 block.
        DemoPhraseOptions squareRun{skin, 90, 264, 264, 7};
        squareRun.gestures = gestures;
        squareRun.quality = quality;
        const DemoPhraseResult square = playDemoPhrase(*dev, squareRun);
        ASSERT_FALSE(square.unavailable.has_value());
        gpu_test::writePng(halved(square.picture), "thumbnails/" + skinThumbnailAssetName(skin));
    }

    DemoPhraseOptions largeRun{skin, 90, 1280, 760, 7};
    largeRun.gestures = gestures;
    largeRun.quality = quality;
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
    const std::string figures = std::to_string(d[0]) + " " + std::to_string(d[1]) + " " +
                                std::to_string(d[2]) + " " + std::to_string(d[3]);
    const std::size_t most = static_cast<std::size_t>(std::max_element(d.begin(), d.end()) - d.begin());
    switch (gestureMark(skin)) {
        case GestureMark::dragQuadrant:
            EXPECT_EQ(most, 0u) << figures;
            break;
        case GestureMark::touchedQuadrant:
            EXPECT_TRUE(most == 0u || most == 3u) << figures;
            break;
        case GestureMark::wholePicture:
            // Each quadrant changed by more than 2 levels a channel on average.
            for (double q : d) EXPECT_GT(q / (640.0 * 380.0 * 3.0), 2.0) << figures;
            break;
    }
}

// The ink fluid is chaotic: a stir changes the whole basin within a few dozen frames, so its finger
// check looks right after the drag (InkFluidEndToEnd).
std::vector<SkinRow> fingerSkins() {
    std::vector<SkinRow> rows;
    for (const SkinRow& row : rowsWhere(false, true))
        if (!fingerTraceIsElsewhere(row.skin) && !MirelumeApp::isInkSkin(row.skin)) rows.push_back(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Skins, FingerSkinPictures, ::testing::ValuesIn(fingerSkins()), skinName);

// Every picture whose skin the factory builds is in the tree, made from that skin's own square
// run above (the picker embeds them); pictures of skins still to land are listed.
TEST(SkinThumbnails, EveryBuiltSkinsPictureIsInTheResources) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    std::string waiting;
    for (const VisualizerSkinID skin : OrvaneKit::EnumCases<VisualizerSkinID>::values) {
        if (!skinOwnsItsThumbnail(skin)) continue;
        const std::string name = skinThumbnailAssetName(skin);
        if (!VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7)) {
            waiting += " " + name;
            continue;
        }
        gpu_test::Picture image;
        const std::string resource =
            std::string(MIRELUME_SOURCE_DIR) + "/resources/thumbnails/" + name + ".png";
        EXPECT_TRUE(gpu_test::readPng(resource, image)) << "commit build/pictures/thumbnails/" << name
                                                        << ".png as resources/thumbnails/" << name << ".png";
        EXPECT_EQ(image.width, 132) << name;
        EXPECT_EQ(image.height, 132) << name;
    }
    std::cout << "pictures whose skins have not landed:" << waiting << "\n";
}

} // namespace
