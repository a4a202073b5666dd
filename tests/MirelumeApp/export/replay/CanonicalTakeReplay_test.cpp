/*
 * Checks the replay of a recorded take through an offscreen renderer, from rebuilding a single
 * frame's input to reporting on a whole run. reconstruct turns one wire frame plus timing, sizes
 * and quality into renderer input. render reads a telemetry file, draws its frames with the
 * requested skin and returns one of three things: a report, a replay error, or the error raised by
 * the caller's frame handler. The report's counts then decide its summary text and whether the
 * skin genuinely rendered. The tests that draw need a GPU device and are skipped without one.
 */
#include "export/replay/CanonicalTakeReplay.h"

#include <fstream>

#include "ExportTakeFixture.h"
#include "visualizers/gpu/VizRendererFactory.h"

using MirelumeApp::CanonicalTakeReplay;
using MirelumeApp::CanonicalTakeReplayError;
using MirelumeApp::SkinRenderReport;
using OrvaneKit::VisualizerSkinID;
using namespace export_testing;

TEST(CanonicalTakeReplay, ReconstructCopiesTheFrameAndRestsWhatTheWireDoesNotCarry) {
    OrvaneKit::VizWireFrame wire{};
    wire.impulses.push_back({3, {0.2f, 0.3f}, {1.0f, 0.4f}, 0.7f, 0.5f, -0.5f, 0.25f, 1, 1.5f, 0.75f});
    wire.noteOnsets.push_back({12, 64.0f, 0.8f, 3});
    // The neutral patch is the base, and only the four fields set below it differ, which lets the
    // test tell copied values from resting ones.
    wire.patch = OrvaneKit::WirePatchState::neutral;
    wire.patch.resonatorModel = 4;
    wire.patch.parallelMode = 2;
    wire.patch.freeze = true;
    wire.patch.reverbShimmer = 0.125f;
    wire.touch = {true, {0.1f, 0.9f}, {0.01f, -0.02f}, 2.0f, 0.5f, 77};
    const auto input = CanonicalTakeReplay::reconstruct(wire, 1.25, 0.05f, {640, 360}, {320, 180},
                                                        OrvaneKit::VizQuality::ultra);
    EXPECT_EQ(input.time, 1.25);
    EXPECT_EQ(input.dt, 0.05f);
    EXPECT_EQ(input.drawableSize, (MirelumeApp::VizSize{640, 360}));
    EXPECT_EQ(input.viewSize, (MirelumeApp::VizSize{320, 180}));
    EXPECT_EQ(input.quality, OrvaneKit::VizQuality::ultra);
    EXPECT_EQ(input.impulses, wire.impulses);
    ASSERT_EQ(input.noteOnsets.size(), 1u);
    EXPECT_EQ(input.noteOnsets[0], (MirelumeApp::VizNoteOnset{12, 64.0f, 0.8f, 3}));
    // Without a scope block: seven empty arrays and no feedback.
    EXPECT_TRUE(input.scope.empty() && input.scopeDry.empty() && input.scopeExciter.empty() &&
                input.scopeResA.empty() && input.scopeResB.empty() && input.scopeCloud.empty() &&
                input.scopeReverb.empty());
    EXPECT_EQ(input.feedbackLevel, 0.0f);
    EXPECT_EQ(input.patch.resonatorModel, 4);
    EXPECT_EQ(input.patch.parallelMode, 2);
    EXPECT_TRUE(input.patch.freeze);
    EXPECT_EQ(input.patch.reverbShimmer, 0.125f);
    // The wire frame above sets no delay or exciter chain values, so these are fixed resting
    // values: no delay in the mix, the other delay controls at their midpoint, and both switches
    // off.
    EXPECT_EQ(input.patch.delayMix, 0.0f);
    EXPECT_EQ(input.patch.delayTime, 0.5f);
    EXPECT_EQ(input.patch.delayFeedback, 0.5f);
    EXPECT_FALSE(input.patch.delayPingPong);
    EXPECT_EQ(input.patch.delayTone, 0.5f);
    EXPECT_FALSE(input.patch.exciterChain);
    EXPECT_TRUE(input.touch.active);
    EXPECT_EQ(input.touch.uv, (MirelumeApp::VizFloatPair{0.1f, 0.9f}));
    EXPECT_EQ(input.touch.generation, 77u);
    EXPECT_FALSE(input.vocal);

    // The block's order differs from the input's: the exciter array comes first and the reverb
    // fifth, while the two arrays of pairs, scope and scopeDry, follow them. The feedback level is
    // last. Distinct numbers reveal any swap between the arrays checked below.
    wire.scopes = OrvaneKit::WireScopeBlock{{0.1f}, {0.2f},          {0.3f},          {0.4f},
                                            {0.5f}, {{0.6f, -0.6f}}, {{0.7f, -0.7f}}, 0.9f};
    const auto scoped = CanonicalTakeReplay::reconstruct(wire, 0, 0.0f, {}, {}, OrvaneKit::VizQuality::low);
    EXPECT_EQ(scoped.scopeExciter, std::vector{0.1f});
    EXPECT_EQ(scoped.scopeReverb, std::vector{0.5f});
    EXPECT_EQ(scoped.scope, (std::vector<MirelumeApp::VizFloatPair>{{0.6f, -0.6f}}));
    EXPECT_EQ(scoped.scopeDry, (std::vector<MirelumeApp::VizFloatPair>{{0.7f, -0.7f}}));
    EXPECT_EQ(scoped.feedbackLevel, 0.9f);
}

TEST(CanonicalTakeReplay, SummariesSayWhatWentWrong) {
    struct Case {
        SkinRenderReport report;
        const char* text;
    };
    // Each report is tested against the rules in order: a missing renderer of its own outranks
    // everything, then failed frames, then all frames uniform. Failed frames are counted apart
    // from rendered ones, so 88 rendered and 2 failed read as "2 of 90".
    const Case cases[] = {
        {{VisualizerSkinID::veilChoir, 90, 0, 0, false, 1, 2},
         "veilChoir: DID NOT RENDER \xE2\x80\x94 no renderer of its own; renderFrame would have silently "
         "drawn Cloud "
         "instead (missing shader function, or an unbuilt skin)"},
        {{VisualizerSkinID::cloud, 88, 2, 0, true, 1, 2},
         "cloud: INCOMPLETE \xE2\x80\x94 2 of 90 frames failed to render"},
        {{VisualizerSkinID::cloud, 90, 0, 90, true, 1, 2},
         "cloud: DREW NOTHING \xE2\x80\x94 all 90 frames uniform"},
        {{VisualizerSkinID::cloud, 90, 0, 3, true, 1, 2}, "cloud: rendered 90 frames, 3 uniform"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.report.summary(), c.text);
    // A few uniform frames are tolerated, 3 of 90 here; only a run that is uniform throughout
    // counts as having drawn nothing.
    EXPECT_TRUE(cases[3].report.didGenuinelyRender());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(cases[i].report.didGenuinelyRender()) << i;
}

TEST_F(ExportTakeTest, CanonicalReplayReportsItsTakesProblemsAndCountsFrames) {
    auto renderer = MirelumeApp::OffscreenFrameRenderer::make({64, 64});
    if (!renderer) GTEST_SKIP() << "no GPU device";
    // A missing file is reported before the renderer is prepared, which the unset replay seed
    // below confirms.
    const auto missing = CanonicalTakeReplay::render(folder / "none.vizrec", VisualizerSkinID::cloud,
                                                     *renderer, OrvaneKit::VizQuality::ultra);
    ASSERT_TRUE(std::holds_alternative<CanonicalTakeReplayError>(missing));
    EXPECT_EQ(std::get<CanonicalTakeReplayError>(missing).description(),
              "canonical take not found at " + (folder / "none.vizrec").string());
    EXPECT_FALSE(renderer->replaySeed()) << "the renderer is left untouched";

    // A telemetry file that exists but holds no frames is an error with its own text, not a report
    // of zero frames.
    const auto empty = makeTake({});
    const auto none = CanonicalTakeReplay::render(empty.telemetryFileURL, VisualizerSkinID::cloud, *renderer,
                                                  OrvaneKit::VizQuality::ultra);
    ASSERT_TRUE(std::holds_alternative<CanonicalTakeReplayError>(none));
    EXPECT_EQ(std::get<CanonicalTakeReplayError>(none).description(),
              "canonical take at " + empty.telemetryFileURL.string() + " contains no complete frames");

    // Damage in the first record ends the replay before anything is drawn, although four good
    // records follow. Unlike the empty take, this yields a report with all counts and times at
    // zero.
    auto damaged = evenRecords(5, 30.0);
    damaged[0].damaged = true;
    const auto first = CanonicalTakeReplay::render(
        makeTake(damaged).telemetryFileURL, VisualizerSkinID::cloud, *renderer, OrvaneKit::VizQuality::ultra);
    ASSERT_TRUE(std::holds_alternative<SkinRenderReport>(first));
    EXPECT_EQ(std::get<SkinRenderReport>(first),
              (SkinRenderReport{VisualizerSkinID::cloud, 0, 0, 0, true, 0.0, 0.0}));

    const auto take = makeTake(evenRecords(20, 30.0));
    // This skin has no renderer of its own here, yet the run still draws all 20 frames. The count
    // alone would look like success, so the flag is what exposes the substitution.
    const auto refused = CanonicalTakeReplay::render(take.telemetryFileURL, VisualizerSkinID::veilChoir,
                                                     *renderer, OrvaneKit::VizQuality::ultra);
    ASSERT_TRUE(std::holds_alternative<SkinRenderReport>(refused));
    const auto& report = std::get<SkinRenderReport>(refused);
    EXPECT_FALSE(report.resolvedItsOwnRenderer);
    EXPECT_EQ(report.framesRendered, 20);
    EXPECT_GT(report.frameTimeMeanMs, 0.0);
    EXPECT_GE(report.frameTimeMaxMs, report.frameTimeMeanMs);
    // Rendering sets the fixed seed on the renderer, in contrast to the failed lookup above that
    // left it unset.
    EXPECT_EQ(renderer->replaySeed(), CanonicalTakeReplay::deterministicSeed);

    // A skin that draws only the clear colour.
    auto blank = MirelumeApp::OffscreenFrameRenderer::make(
        {64, 64},
        [](VisualizerSkinID skin, gpu::Device&, MirelumeApp::VizPipelineCache&, gpu::PixelFormat,
           std::optional<std::uint64_t>) -> std::unique_ptr<MirelumeApp::VizRenderer> {
            // The renderer encodes nothing, so each picture keeps its clear colour and counts as
            // uniform. It reports the skin it was asked for, so the replay accepts it as that
            // skin's own renderer and the summary reads "DREW NOTHING" rather than "DID NOT
            // RENDER".
            struct Nothing final : MirelumeApp::VizRenderer {
                explicit Nothing(VisualizerSkinID s) : s(s) {}
                VisualizerSkinID skinID() const override { return s; }
                void drawableSizeWillChange(MirelumeApp::VizSize, OrvaneKit::VizQuality) override {}
                void reset(OrvaneKit::VizResetReason) override {}
                void encode(gpu::CommandBuffer&, const gpu::RenderPassDescriptor&,
                            const MirelumeApp::VizFrameInput&) override {}
                VisualizerSkinID s;
            };
            return std::make_unique<Nothing>(skin);
        });
    ASSERT_TRUE(blank);
    int handled = 0;
    // The handler is called once per frame, uniform frames included, and an empty optional tells
    // the replay to go on.
    const auto flat = CanonicalTakeReplay::render(
        take.telemetryFileURL, VisualizerSkinID::inkCurrent, *blank, OrvaneKit::VizQuality::ultra,
        [&](std::int64_t, const std::shared_ptr<media::BgraPicture>&) {
            ++handled;
            return std::optional<std::string>();
        });
    ASSERT_TRUE(std::holds_alternative<SkinRenderReport>(flat));
    EXPECT_EQ(std::get<SkinRenderReport>(flat).summary(),
              "inkCurrent: DREW NOTHING \xE2\x80\x94 all 20 frames uniform");
    EXPECT_EQ(handled, 20);
    const auto stopped = CanonicalTakeReplay::render(
        take.telemetryFileURL, VisualizerSkinID::inkCurrent, *blank, OrvaneKit::VizQuality::ultra,
        [](std::int64_t i, const std::shared_ptr<media::BgraPicture>&) {
            // Returning a text stops the replay at that frame. The result is then the handler's
            // error carrying the same text, and no report is returned for the frames already
            // drawn.
            return i == 3 ? std::optional<std::string>("enough") : std::nullopt;
        });
    ASSERT_TRUE(std::holds_alternative<MirelumeApp::CanonicalReplayHandlerError>(stopped));
    EXPECT_EQ(std::get<MirelumeApp::CanonicalReplayHandlerError>(stopped).description, "enough");
}
