// The canonical take: the visualizer's demo phrase (90 frames, seed 7, as the frame feed makes
// them) recorded as a telemetry take, kept in tests/data/viz, and replayed through every skin of
// the catalogue at 512 × 512. Each skin's own work moves it from "DID NOT RENDER" to "rendered".
#include "export/replay/CanonicalTakeReplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "OrvaneKit/recording/VizRecordingFile.h"
#include "GpuTestSupport.h"
#include "VizDemoPhrase.h"
#include "export/replay/SSIM.h"
#include "recording/QvTelemetryRecorder.h"

namespace fs = std::filesystem;
using MirelumeApp::CanonicalTakeReplay;
using MirelumeApp::SkinRenderReport;
using OrvaneKit::VisualizerSkinID;

namespace {

const fs::path kCanonicalTake = fs::path(MIRELUME_SOURCE_DIR) / "tests/data/viz/canonical_demo_phrase.vizrec";

} // namespace

// Records the take. The committed file was written by this test with
// MIRELUME_WRITE_CANONICAL_TAKE=1; without it the take goes to a temporary file and is only checked.
TEST(CanonicalTake, TheDemoPhraseRecordsAsNinetyFrames) {
    auto device = gpu::Device::makeHeadless();
    if (!device) GTEST_SKIP() << "no GPU device";
    const bool commit = std::getenv("MIRELUME_WRITE_CANONICAL_TAKE") != nullptr;
    const fs::path target =
        commit ? kCanonicalTake : fs::temp_directory_path() / "canonical_demo_phrase.vizrec";
    auto writer = OrvaneKit::VizRecordingFile::Writer::open(
        target, 0.0, OrvaneKit::VizRecordingFile::newestFormatVersion, OrvaneKit::WireSkinCode::cloud);
    ASSERT_TRUE(writer);
    viz_test::DemoPhraseOptions options;
    const viz_test::DemoFrameSink sink = [&](int index, const MirelumeApp::VizFrameInput& frame) {
        EXPECT_FALSE(writer.value()->append(MirelumeApp::QvTelemetryRecorder::encodeFrame(
            frame, static_cast<std::uint32_t>(index), index / 30.0, OrvaneKit::WireSkinCode::cloud)));
    };
    const auto played = viz_test::playDemoPhrase(*device, options, sink);
    ASSERT_FALSE(played.unavailable);
    writer.value()->close();
    auto reader = OrvaneKit::VizRecordingFile::Reader::open(target);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader.value()->frameCount(), 90);
    if (!commit) fs::remove(target);
}

// One test per skin of the catalogue, so the skins replay side by side.
class CanonicalTakeSkins : public ::testing::TestWithParam<VisualizerSkinID> {};

TEST_P(CanonicalTakeSkins, TheSkinGenuinelyRendersTheCanonicalTakeOrSaysItDidNot) {
    const VisualizerSkinID skin = GetParam();
    auto renderer = MirelumeApp::OffscreenFrameRenderer::make(
        {CanonicalTakeReplay::renderWidth, CanonicalTakeReplay::renderHeight});
    if (!renderer) GTEST_SKIP() << "no GPU device";
    ASSERT_TRUE(fs::exists(kCanonicalTake));
    // A skin without a renderer of its own would be replayed by the cloud fallback: its report
    // says so without drawing 90 cloud frames again.
    renderer->prepareDeterministicReplay(CanonicalTakeReplay::deterministicSeed);
    if (!renderer->resolvesOwnRenderer(skin)) {
        const SkinRenderReport refused{skin, 0, 0, 0, false, 0, 0};
        std::cout << refused.summary() << "\n";
        EXPECT_NE(refused.summary().find(": DID NOT RENDER \xE2\x80\x94"), std::string::npos);
        return;
    }
    std::shared_ptr<media::BgraPicture> first;
    const auto result = CanonicalTakeReplay::render(
        kCanonicalTake, skin, *renderer, OrvaneKit::VizQuality::ultra,
        [&](std::int64_t index, const std::shared_ptr<media::BgraPicture>& picture) {
            if (index == 45) first = picture;
            return std::optional<std::string>();
        });
    ASSERT_TRUE(std::holds_alternative<SkinRenderReport>(result));
    const auto& report = std::get<SkinRenderReport>(result);
    std::cout << report.summary() << " (mean " << report.frameTimeMeanMs << " ms, largest "
              << report.frameTimeMaxMs << " ms)\n";
    EXPECT_EQ(report.framesRendered, 90);
    EXPECT_TRUE(report.didGenuinelyRender()) << report.summary();
    if (skin == VisualizerSkinID::cloud && first) {
        // For people to look at: the off-screen cloud at 512 × 512 with the canonical seed.
        gpu_test::Picture picture{first->width, first->height, first->pixels};
        gpu_test::writePng(picture, "export_canonical_cloud_512");
    }
}

std::string skinName(const ::testing::TestParamInfo<VisualizerSkinID>& info) {
    return std::string(OrvaneKit::rawValue(info.param));
}

// The fast set replays a few skins of different kinds (and one refused skin); the whole catalogue
// runs under the slow label (each skin's own picture test already plays the same phrase live).
bool replayedInTheFastSet(VisualizerSkinID skin) {
    switch (skin) {
        case VisualizerSkinID::cloud:
        case VisualizerSkinID::signalFlow:
        case VisualizerSkinID::coralBloom:
        case VisualizerSkinID::fireflies:
        case VisualizerSkinID::wordFlipper:
        case VisualizerSkinID::veilChoir:
            return true;
        default:
            return false;
    }
}

std::vector<VisualizerSkinID> catalogue(bool fast) {
    std::vector<VisualizerSkinID> skins;
    for (const VisualizerSkinID skin : OrvaneKit::EnumCases<VisualizerSkinID>::values)
        if (replayedInTheFastSet(skin) == fast) skins.push_back(skin);
    return skins;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CanonicalTakeSkins, ::testing::ValuesIn(catalogue(true)), skinName);
INSTANTIATE_TEST_SUITE_P(WholeCatalogue, CanonicalTakeSkins, ::testing::ValuesIn(catalogue(false)), skinName);

// The particle cloud at least renders on its own.
TEST(CanonicalTake, TheCloudHasARendererOfItsOwn) {
    auto renderer = MirelumeApp::OffscreenFrameRenderer::make(
        {CanonicalTakeReplay::renderWidth, CanonicalTakeReplay::renderHeight});
    if (!renderer) GTEST_SKIP() << "no GPU device";
    EXPECT_TRUE(renderer->resolvesOwnRenderer(VisualizerSkinID::cloud));
}
