// The skins that keep a small state of their own (spectrograph, strings, Turing pattern, rosette)
// on llvmpipe through the real shader check and factory: what each keeps on the GPU after the
// demo phrase, that a replay draws the same pixels, and that a library lacking any one of a skin's
// functions gives no renderer, naming the function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "visualizers/VizError.h"
#include "visualizers/VizShaderPreflight.h"
#include "visualizers/gpu/RosetteRenderer.h"
#include "visualizers/gpu/SpectrographRenderer.h"
#include "visualizers/gpu/StringsRenderer.h"
#include "visualizers/gpu/TuringRenderer.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace viz_test;
using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

namespace {

using viz_test::device;

// Paths are taken relative to the source tree, so the test reads the shader sources themselves. A
// file that cannot be opened raises nothing here and comes back as an empty string.
std::string readText(const std::string& relative) {
    std::ifstream in(std::string(MIRELUME_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The prelude and the skin's shader file with the section of `dropped` renamed away.
std::string shaderSourceWithout(const std::vector<std::string>& files, const std::string& dropped) {
    // The prelude must come first because the skin's files are appended to it as one source, in
    // the order given.
    std::string source = readText("resources/shaders/prelude.glsl");
    for (const auto& file : files) source += "\n" + readText("resources/shaders/" + file);
    // The trailing space ends the name, so dropping a function cannot match a longer name that
    // merely begins with it.
    const std::string marker = "// @function " + dropped + " ";
    const auto at = source.find(marker);
    // Only the marker line changes; the function's body stays in the text under the name with
    // "_gone" added. If the marker is not found, the source is returned whole, and the caller's
    // checks for a missing function then fail.
    if (at != std::string::npos) source.replace(at, marker.size(), "// @function " + dropped + "_gone ");
    return source;
}

// One row of the parameterised test: a skin and the shader files that hold its functions, in the
// order they are joined after the prelude.
struct SkinShaders {
    VisualizerSkinID skin;
    std::vector<std::string> files;
};

class StateSkinShaders : public ::testing::TestWithParam<SkinShaders> {};

// Takes each function the preflight requires for the skin, builds a library without it, and
// expects two outcomes: the factory returns null, and the renderer's constructor throws an error
// carrying that name. The list comes from the preflight itself, so a function added there is
// covered without a change here.
TEST_P(StateSkinShaders, ALibraryLackingAnyFunctionGivesNoRendererAndNamesIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const auto& [skin, files] = GetParam();
    const auto requirement = VizShaderPreflight::requirement(skin);
    ASSERT_TRUE(requirement.has_value());
    for (const std::string_view function : requirement->functions) {
        const std::string name(function);
        SCOPED_TRACE(name);
        auto library = dev->makeLibrary(shaderSourceWithout(files, name));
        ASSERT_TRUE(library);
        {
            // The inner scope gives the factory a cache of its own. The constructor below starts
            // from a fresh one, so what it throws cannot depend on anything the factory's attempt
            // left behind.
            VizPipelineCache cache(*dev, library);
            EXPECT_FALSE(VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7));
        }
        VizPipelineCache cache(*dev, library);
        try {
            // The constructors are called directly because the factory's null result does not say
            // which function was missing. A new row in the table needs a case here too: the
            // default's FAIL returns from the test at once and leaves the remaining functions
            // untried.
            switch (skin) {
                case VisualizerSkinID::spectrograph:
                    SpectrographRenderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
                    break;
                case VisualizerSkinID::stringSheet:
                    StringsRenderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
                    break;
                case VisualizerSkinID::turing:
                    TuringRenderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
                    break;
                case VisualizerSkinID::rosette:
                    RosetteRenderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
                    break;
                default:
                    FAIL() << "no constructor for this skin";
            }
            ADD_FAILURE() << "the renderer was made without " << name;
        } catch (const VizError& error) {
            // The name must match exactly, so an error about some other function does not pass.
            EXPECT_EQ(error.functionName(), name);
        }
    }
}

// clang-format off
const SkinShaders kShaderRows[] = {
    {VisualizerSkinID::spectrograph, {"spectrograph.glsl"}},
    {VisualizerSkinID::stringSheet, {"strings.glsl"}},
    {VisualizerSkinID::turing, {"turing.glsl"}},
    {VisualizerSkinID::rosette, {"harmonograph.glsl", "rosette.glsl"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Skins, StateSkinShaders, ::testing::ValuesIn(kShaderRows),
                         [](const ::testing::TestParamInfo<SkinShaders>& info) {
                             // The skin's raw value becomes the test's suffix. GoogleTest accepts
                             // only letters, digits and underscores there, and each row needs a
                             // different one.
                             return std::string(OrvaneKit::rawValue(info.param.skin));
                         });

// Plays the phrase at 320 by 190 with fixed settings, so two calls with the same arguments can be
// compared pixel for pixel.
DemoPhraseResult play(gpu::Device& dev, VisualizerSkinID skin, int frames, bool gestures = false) {
    DemoPhraseOptions run{skin, frames, 320, 190, 7};
    run.gestures = gestures;
    return playDemoPhrase(dev, run);
}

TEST(StateSkins, TheSpectrographsNewestColumnHoldsThePlannersColumn) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseResult result = play(*dev, VisualizerSkinID::spectrograph, 30, true);
    ASSERT_FALSE(result.unavailable.has_value()) << *result.unavailable;
    const auto* renderer = dynamic_cast<const SpectrographRenderer*>(result.renderer.get());
    ASSERT_TRUE(renderer);
    const auto& planner = renderer->planner();
    // One column is written per frame, so after 30 frames the next to write is 30 and the newest
    // is 29, the one read back below.
    ASSERT_EQ(planner.writeCol(), 30u);
    const auto ring = renderer->ring();
    ASSERT_EQ(ring->width(), 256);
    ASSERT_EQ(ring->height(), planner.bins());
    EXPECT_EQ(planner.bins(), 256) << "the phrase plays at quality high";
    std::vector<float> newest(static_cast<std::size_t>(planner.bins()));
    // The region is one texel wide and as tall as the bins, so a row is a single 4-byte float and
    // the column lands contiguously in the vector.
    ASSERT_TRUE(ring->getBytes(newest.data(), 4, {29, 0, 1, planner.bins()}));
    // Compared bit for bit: the texture must hold the planner's floats unchanged, with no rounding
    // allowed for.
    EXPECT_EQ(std::memcmp(newest.data(), planner.column().data(), newest.size() * 4), 0);
    // Guards the comparison above, which two silent columns of zeros would also satisfy.
    float loudest = 0;
    for (float v : newest) loudest = std::max(loudest, v);
    EXPECT_GT(loudest, 0.3f) << "the phrase is sounding";
    // Filled with ones first, so the zeros found below must have come from the texture. Column 200
    // lies beyond the 30 written.
    std::vector<float> unwritten(static_cast<std::size_t>(planner.bins()), 1.0f);
    ASSERT_TRUE(ring->getBytes(unwritten.data(), 4, {200, 0, 1, planner.bins()}));
    for (float v : unwritten) EXPECT_EQ(v, 0.0f);
    const DemoPhraseResult again = play(*dev, VisualizerSkinID::spectrograph, 30, true);
    EXPECT_TRUE(again.picture.bgra == result.picture.bgra) << "a replay drew other pixels";
}

} // namespace

namespace {

// The strings stand side by side (the string under the pointer is the one it plucks), so a line
// across them near their anchored top ends, where they hardly swing, meets each drawn string once.
TEST(StateSkins, ALineAcrossTheStringsMeetsOneBrightBandPerString) {
    auto dev = device();
    ASSERT_TRUE(dev);
    DemoPhraseOptions run{VisualizerSkinID::stringSheet, 30, 1280, 760, 7};
    const DemoPhraseResult result = playDemoPhrase(*dev, run);
    ASSERT_FALSE(result.unavailable.has_value()) << *result.unavailable;
    const auto* renderer = dynamic_cast<const StringsRenderer*>(result.renderer.get());
    ASSERT_TRUE(renderer);
    int plucked = 0;
    for (const auto& s : renderer->states()) plucked += s.amp > 0.1f ? 1 : 0;
    EXPECT_GT(plucked, 8) << "grains and notes plucked strings";
    const int row = 48; // a fortieth of the way down the strings
    int bands = 0;
    bool inside = false;
    for (int x = 0; x < 1280; ++x) {
        const auto p = result.picture.at(x, row);
        const bool bright = p.b > 45;
        // Counts only the step from dark to bright, so a string several pixels wide counts once:
        // bright at x 10, 11 and 12 with dark on both sides adds one band. Neighbouring strings
        // need a dark pixel between them to count separately.
        bands += bright && !inside ? 1 : 0;
        inside = bright;
    }
    EXPECT_EQ(bands, 64) << "quality high draws 64 strings";
    const DemoPhraseResult again = playDemoPhrase(*dev, run);
    EXPECT_TRUE(again.picture.bgra == result.picture.bgra) << "a replay drew other pixels";
}

} // namespace

namespace {

// Widens an IEEE half float: 1 sign bit, 5 exponent bits biased by 15, 10 mantissa bits. For
// 0x3E00 the exponent is 15 and the mantissa 512, giving (1 + 0.5) * 2^0 = 1.5. Exponent 0 holds
// zero and the subnormals, in units of 2^-24. Infinity and NaN are kept, so the finiteness checks
// on the state can catch them.
float fromHalf(std::uint16_t h) {
    const int exponent = (h >> 10) & 31;
    const float mantissa = static_cast<float>(h & 1023);
    float magnitude = 0;
    if (exponent == 31)
        magnitude =
            mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    else
        magnitude =
            exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1.0f + mantissa / 1024.0f, exponent - 15);
    return (h & 0x8000) ? -magnitude : magnitude;
}

// A CPU copy of the Turing state, with both chemicals stored row by row.
struct Chemicals {
    int width = 0, height = 0;
    std::vector<float> u, v;
    // Takes fractions of the width and height and returns the texel containing that point, without
    // interpolation. On an 87 by 64 grid, (0.05, 0.9) gives column 4 and row 57, so index 57 * 87
    // + 4 = 4963. The clamp keeps 1.0 on the last texel. It needs a filled v.
    float vAt(float x, float y) const {
        const int i = std::clamp(static_cast<int>(x * static_cast<float>(width)), 0, width - 1);
        const int j = std::clamp(static_cast<int>(y * static_cast<float>(height)), 0, height - 1);
        return v[static_cast<std::size_t>(j * width + i)];
    }
};

// Each texel is four half floats, hence 8 bytes per texel in the row pitch. The first channel is u
// and the second v; the other two are skipped. If the read fails, the size is set but both vectors
// stay empty.
Chemicals readState(gpu::Texture& texture) {
    Chemicals c{texture.width(), texture.height(), {}, {}};
    std::vector<std::uint16_t> halves(static_cast<std::size_t>(c.width * c.height) * 4);
    if (!texture.getBytes(halves.data(), static_cast<std::size_t>(c.width) * 8, {0, 0, c.width, c.height}))
        return c;
    for (std::size_t i = 0; i < halves.size(); i += 4) {
        c.u.push_back(fromHalf(halves[i]));
        c.v.push_back(fromHalf(halves[i + 1]));
    }
    return c;
}

// Advances the renderer by one frame. The picture goes to a target that is thrown away, since
// callers look only at the state the renderer keeps, and the wait ensures the GPU has finished
// before they read it.
void drawStateFrame(gpu::Device& dev, VizRenderer& renderer, const VizFrameInput& frame) {
    gpu::OffscreenTarget target(dev, 320, 190);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto cb = dev.makeCommandBuffer();
    renderer.encode(*cb, pass, frame);
    cb->commit();
    cb->waitUntilCompleted();
}

TEST(StateSkins, TheTuringStateStaysInRangeGrowsAPatternAndTakesANotesDrop) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    TuringRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    EXPECT_EQ(renderer.planner().grid(), (TuringGrid{87, 87})) << "a fresh renderer's grid";
    renderer.drawableSizeWillChange({320, 190}, OrvaneKit::VizQuality::high);
    VizFrameInput f;
    f.drawableSize = {320, 190};
    // The test counts 360 steps to the second, so this dt is worth 24 steps a frame.
    f.dt = 24.0f / 360.0f;
    int steps = 0;
    // Eight full frames make 192 steps, and the ninth is shortened to the 8 still owed. The extra
    // 1e-5 s is worth only 0.0036 of a step and keeps float rounding from leaving the last step
    // just short. The count is the test's own tally; the accumulator check after the loop confirms
    // that no whole step is left over.
    for (int k = 0; steps < 200; ++k) {
        f.time = k * 0.0666;
        if (200 - steps < 24) f.dt = static_cast<float>(200 - steps) / 360.0f + 1e-5f;
        drawStateFrame(*dev, renderer, f);
        steps += std::min(24, 200 - steps);
    }
    EXPECT_LT(renderer.planner().stepAccumulator(), 1.0f) << "200 steps, none carried";
    const Chemicals grown = readState(*renderer.currentState());
    ASSERT_EQ(grown.width, 87);
    ASSERT_EQ(grown.height, 64);
    // The extremes start at opposite ends of the allowed range, so the first texel replaces them.
    float low = 1, high = 0;
    for (std::size_t i = 0; i < grown.v.size(); ++i) {
        ASSERT_TRUE(std::isfinite(grown.u[i]) && std::isfinite(grown.v[i])) << i;
        ASSERT_GE(grown.u[i], 0.0f);
        ASSERT_LE(grown.u[i], 1.0f);
        ASSERT_GE(grown.v[i], 0.0f);
        ASSERT_LE(grown.v[i], 1.0f);
        low = std::min(low, grown.v[i]);
        high = std::max(high, grown.v[i]);
    }
    EXPECT_GT(high - low, 0.01f) << "the second chemical has a pattern";
    // A note at MIDI 60, velocity 1, in a frame that takes no step: only its drop changes the state.
    f.dt = 0;
    f.noteOnsets = {{0, 60, 1.0f, 1}};
    drawStateFrame(*dev, renderer, f);
    const Chemicals dropped = readState(*renderer.currentState());
    // The planner supplies the place of the drop, so the check follows the note mapping.
    const auto centre = TuringPlanner::noteDropCenter(60, 1.0f);
    EXPECT_GT(dropped.vAt(centre[0], centre[1]), grown.vAt(centre[0], centre[1]) + 0.2f);
    // Exact equality is possible because a frame with dt 0 takes no step, so nothing spreads
    // outside the drop.
    EXPECT_EQ(dropped.vAt(0.05f, 0.9f), grown.vAt(0.05f, 0.9f)) << "far from the drop nothing changed";
}

} // namespace

namespace {

// After the demo phrase (with its last frame's deposit) one more frame that deposits nothing: the
// fade limits the trace to maxAccum, and the drawable's corners, far from the figure, read the
// paper colour.
TEST(StateSkins, TheRosettesTraceStaysUnderItsCeilingOnThePaper) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseResult result = play(*dev, VisualizerSkinID::rosette, 60);
    ASSERT_FALSE(result.unavailable.has_value()) << *result.unavailable;
    auto* renderer = dynamic_cast<RosetteRenderer*>(result.renderer.get());
    ASSERT_TRUE(renderer);
    EXPECT_GT(renderer->planner().stamps().size(), 10u) << "the phrase drew a stroke";
    VizFrameInput still;
    still.dt = 0;
    still.drawableSize = {320, 190};
    // This frame serves the trace only. The corner pixels further down are read from the phrase's
    // own picture.
    drawStateFrame(*dev, *renderer, still);
    const auto trace = renderer->currentTrace();
    const int edge = trace->width();
    ASSERT_EQ(edge, 768);
    std::vector<std::uint16_t> halves(static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge) * 4);
    ASSERT_TRUE(trace->getBytes(halves.data(), static_cast<std::size_t>(edge) * 8, {0, 0, edge, edge}));
    float peak = 0;
    for (std::size_t i = 0; i < halves.size(); ++i)
        if (i % 4 != 3) peak = std::max(peak, fromHalf(halves[i]));
    EXPECT_GT(peak, 0.2f) << "the trace holds ink";
    // Halves between 1 and 2 lie 1/1024 apart, about 0.00098, so the margin of 0.002 allows
    // roughly two such steps above 1.8.
    EXPECT_LE(peak, 1.8f + 2e-3f) << "within the ceiling (half-float rounding aside)";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{319, 0}, std::pair{0, 189}, std::pair{319, 189}}) {
        const auto p = result.picture.at(x, y);
        EXPECT_EQ(p.r, 0);
        EXPECT_EQ(p.g, 128);
        EXPECT_EQ(p.b, 128);
    }
    const DemoPhraseResult again = play(*dev, VisualizerSkinID::rosette, 60);
    EXPECT_TRUE(again.picture.bgra == result.picture.bgra) << "a replay drew other pixels";
}

TEST(StateSkins, TheTuringPatternReplaysToTheSamePixels) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseResult first = play(*dev, VisualizerSkinID::turing, 40);
    ASSERT_FALSE(first.unavailable.has_value()) << *first.unavailable;
    const DemoPhraseResult again = play(*dev, VisualizerSkinID::turing, 40);
    EXPECT_TRUE(again.picture.bgra == first.picture.bgra) << "a replay drew other pixels";
}

} // namespace
