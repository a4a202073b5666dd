// The signal-flow skin from engine to pixels on the real GPU layer (its reference picture is the
// skin table's, SkinPictures_test): the classic and exciter-chain schematics at 1280 × 760 with
// checks on what they show, identical replays, a steady frame that allocates nothing, and the
// refusals when the shader library lacks a function.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "gpu/DefaultLibrary.h"
#include "visualizers/VizError.h"
#include "visualizers/VizShaderPreflight.h"
#include "visualizers/gpu/SignalFlowRenderer.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace viz_test;
using namespace MirelumeApp;
using OrvaneKit::NodeID;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::WireID;

namespace {

using viz_test::device;

// The match is exact on all three channels, so a pixel that differs by a single level already
// counts as drawn on.
bool isBackground(const gpu_test::Bgra& p) { return p.r == 7 && p.g == 11 && p.b == 18; }

// The reference cast throws if the result holds some other renderer. The planner belongs to the
// renderer inside the result, so the result must outlive the reference, and callers check
// unavailable first.
const SignalFlowPlanner& plannerOf(const DemoPhraseResult& r) {
    return dynamic_cast<const SignalFlowRenderer&>(*r.renderer).planner();
}

VizPatchState chainPatch() {
    VizPatchState patch;
    VizExciterChain chain;
    chain.slotAName = "CLASSIC";
    chain.slotAPerVoice = true;
    chain.slotBName = "NOISE";
    chain.mix = 0.35f;
    chain.envelopeLive = true;
    chain.attack = 0.02f;
    chain.decay = 0.3f;
    chain.sustain = 0.5f;
    chain.release = 0.4f;
    chain.filterEngaged = true;
    chain.filterMode = 0.2f;
    chain.filterCutoff = 0.55f;
    chain.filterResonance = 0.4f;
    // Setting this member is what moves the planner to the chain layout, which the end of the
    // schematics test confirms.
    patch.exciterChain = chain;
    return patch;
}

TEST(SignalFlowEndToEnd, TheSchematicsShowTheirBlocksCaptionsAndPulses) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseResult classic = playDemoPhrase(*dev, {VisualizerSkinID::signalFlow, 90, 1280, 760, 7});
    ASSERT_FALSE(classic.unavailable.has_value()) << *classic.unavailable;
    gpu_test::writePng(classic.picture, "viz_signalFlow_classic_1280x760");
    for (const auto& [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 759}, {1279, 759}})
        EXPECT_TRUE(isBackground(classic.picture.at(x, y))) << x << ", " << y;
    std::size_t background = 0;
    for (int y = 0; y < 760; ++y)
        for (int x = 0; x < 1280; ++x) background += isBackground(classic.picture.at(x, y));
    // At least a twentieth of the picture, 48640 pixels, must be left as bare background.
    EXPECT_GT(background, 1280u * 760u / 20);

    // The caption under resonator A lights its quad.
    const SignalFlowPlanner& planner = plannerOf(classic);
    const auto& resA = planner.layout().nodes.at(NodeID::resA);
    const float u = planner.layout().unit;
    const SignalFlowAtlasEntry* entry = planner.atlas()->find("RESONATOR A");
    ASSERT_NE(entry, nullptr);
    // The caption's centre lies 22 layout units below the node's edge. This offset and the 0.55
    // scale below repeat the planner's label placement, so a change there has to be made here too.
    const int cx = static_cast<int>(resA.center.x),
              cy = static_cast<int>(resA.center.y + resA.radius + 22 * u);
    // Atlas pixels are drawn at 0.55 of a layout unit: with a unit of 1, an entry 200 pixels wide
    // covers 110 on screen, so halfW is 55.
    const int halfW = static_cast<int>(0.55f * u * static_cast<float>(entry->widthPx) / 2);
    const int halfH = static_cast<int>(0.55f * u * static_cast<float>(entry->heightPx) / 2);
    int bright = 0;
    for (int y = cy - halfH; y <= cy + halfH; ++y)
        for (int x = cx - halfW; x <= cx + halfW; ++x) {
            const auto p = classic.picture.at(x, y);
            // Background has green 11 and blue 18, so passing 60 in both takes real light from the
            // lettering.
            bright += p.g > 60 && p.b > 60;
        }
    EXPECT_GT(bright, 20) << "the label quad at " << cx << ", " << cy;

    // Five frames after the second note the pulse runs down the exciter's wire in ice.
    const DemoPhraseResult pulse = playDemoPhrase(*dev, {VisualizerSkinID::signalFlow, 26, 1280, 760, 7});
    ASSERT_FALSE(pulse.unavailable);
    const auto& wire = plannerOf(pulse).layout().wires.at(WireID::bellToA);
    int ice = 0;
    // Walks the wire from its start in steps of one pixel of length. The layout turns each
    // distance into a point on the bent line.
    for (float s = 0; s < wire.length; s += 1) {
        const auto at = OrvaneKit::SignalFlowLayout::point(wire.points, s);
        const auto p = pulse.picture.at(static_cast<int>(at.x), static_cast<int>(at.y));
        // Ice means a strong blue, well above red, with green above red too. The background's blue
        // of 18 fails the first condition.
        ice += p.b > 150 && p.b > p.r + 50 && p.g > p.r;
    }
    EXPECT_GT(ice, 3);

    // With the reverb mix at 0 the mist holds no droplets: its inside shows the background.
    VizPatchState dry;
    dry.reverbMix = 0;
    DemoPhraseOptions dryOptions{VisualizerSkinID::signalFlow, 30, 1280, 760, 7};
    dryOptions.patch = dry;
    const DemoPhraseResult mist = playDemoPhrase(*dev, dryOptions);
    ASSERT_FALSE(mist.unavailable);
    const auto& node = plannerOf(mist).layout().nodes.at(NodeID::mist);
    int lit = 0;
    // Takes 32 angles on three rings, 96 points in all. The rings stop at half the radius, clear
    // of the outline, and the factor 0.76 flattens them vertically to follow the mist's shape.
    for (float a = 0; a < 6.28f; a += 0.2f)
        for (float rho : {0.1f, 0.3f, 0.5f}) {
            const auto p =
                mist.picture.at(static_cast<int>(node.center.x + rho * node.radius * std::cos(a)),
                                static_cast<int>(node.center.y + rho * 0.76f * node.radius * std::sin(a)));
            // The background's blue is 18, so a count of zero leaves room for slight shading but
            // not for a droplet.
            lit += p.b > 40;
        }
    EXPECT_EQ(lit, 0);

    DemoPhraseOptions chained{VisualizerSkinID::signalFlow, 70, 1280, 760, 7};
    chained.patch = chainPatch();
    const DemoPhraseResult chain = playDemoPhrase(*dev, chained);
    ASSERT_FALSE(chain.unavailable);
    gpu_test::writePng(chain.picture, "viz_signalFlow_chain_1280x760");
    EXPECT_TRUE(plannerOf(chain).layout().exciterChain);
    EXPECT_TRUE(isBackground(chain.picture.at(0, 0)));
    EXPECT_NE(chain.picture.bgra, classic.picture.bgra);
}

TEST(SignalFlowEndToEnd, AReplayDrawsTheSamePixelsAndASteadyFrameAllocatesNothing) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseOptions options{VisualizerSkinID::signalFlow, 45, 320, 190, 7};
    const auto a = playDemoPhrase(*dev, options);
    const auto b = playDemoPhrase(*dev, options);
    ASSERT_FALSE(a.unavailable || b.unavailable);
    EXPECT_EQ(a.picture.bgra, b.picture.bgra);

    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    // Built directly, outside the demo phrase, so that the test controls each frame and can reach
    // the atlas texture.
    SignalFlowRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    ASSERT_NE(renderer.atlasTexture(), nullptr);
    // The texture holds the image byte for byte.
    const auto& image = *renderer.planner().atlas();
    std::vector<std::uint8_t> back(image.coverage.size());
    // The atlas is 1024 pixels wide with one byte of coverage each, so 1024 serves both as the row
    // length in bytes and as the width of the region.
    ASSERT_TRUE(renderer.atlasTexture()->getBytes(back.data(), 1024, {0, 0, 1024, image.height}));
    EXPECT_EQ(back, image.coverage);

    gpu::OffscreenTarget target(*dev, 640, 380);
    ASSERT_TRUE(target.valid());
    renderer.drawableSizeWillChange({640, 380}, OrvaneKit::VizQuality::high);
    // Each frame brings fresh samples and every fifteenth an onset, so the steady state measured
    // below is one of a skin at work and not an idle one.
    const auto frame = [&](int k) {
        VizFrameInput f;
        f.time = 1 + k / 60.0;
        f.drawableSize = {640, 380};
        if (k % 15 == 0) f.noteOnsets.push_back({0, 60, 1});
        f.scopeResA.assign(128, std::sin(k * 0.1f) * 0.5f);
        f.feedbackLevel = 0.4f;
        return f;
    };
    const auto draw = [&](int k) {
        auto commands = dev->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {
            target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
        renderer.encode(*commands, pass, frame(k));
        commands->commit();
        // Waiting here means no frame is still in flight when the allocated size is read.
        commands->waitUntilCompleted();
    };
    // The warm-up covers the onsets of frames 0 and 15, so whatever is made on the first frame or
    // the first note is already in the baseline.
    for (int k = 0; k < 30; ++k) draw(k);
    const std::size_t warm = dev->currentAllocatedSize();
    for (int k = 30; k < 130; ++k) draw(k);
    // After 100 more frames with seven onsets the size must be equal, so memory given back would
    // fail the check as well as growth. It measures the device's allocations, not those of the CPU
    // heap.
    EXPECT_EQ(dev->currentAllocatedSize(), warm);
}

TEST(SignalFlowEndToEnd, ALibraryWithoutItsFunctionsBuildsNoRenderer) {
    auto dev = device();
    ASSERT_TRUE(dev);
    std::string source(gpu::defaultLibrarySource());
    const auto cut = source.find("// @function sf_tex_f fragment");
    ASSERT_NE(cut, std::string::npos);
    // Cuts from this function's marker up to the next one, or to the end of the source if it is
    // the last. Searching from cut + 10 steps past the start of its own marker, which would
    // otherwise be found again at once.
    source.erase(cut, source.find("// @function", cut + 10) == std::string::npos
                          ? std::string::npos
                          : source.find("// @function", cut + 10) - cut);
    VizPipelineCache cache(*dev, dev->makeLibrary(source));
    try {
        SignalFlowRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
        ADD_FAILURE() << "built without sf_tex_f";
    } catch (const VizError& e) {
        EXPECT_EQ(e.description(), "Metal function not found: sf_tex_f");
    }
    // The factory gets the same cache and turns the constructor's error into null.
    EXPECT_EQ(VizRendererFactory::make(VisualizerSkinID::signalFlow, *dev, cache,
                                       gpu::PixelFormat::bgra8Unorm, std::nullopt),
              nullptr);
    const auto requirement = VizShaderPreflight::requirement(VisualizerSkinID::signalFlow);
    ASSERT_TRUE(requirement);
    // With no functions given as present, all six that the skin requires are missing. The message
    // names the first and counts the other five.
    EXPECT_EQ(VizShaderPreflight::missingMessage(*requirement, {}), "shader 'sf_line_v' missing (+5 more)");
}

} // namespace
