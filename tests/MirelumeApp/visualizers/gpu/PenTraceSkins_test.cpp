// The pen skins on llvmpipe through the real pipeline cache: each needs its own functions, makes its
// buffers once, draws the same pixels for the same frames, only ever adds light to the host's clear
// colour, and puts its lines where they belong.
#include <gtest/gtest.h>

#include <gpu/DefaultLibrary.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/PenTraceRenderers.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

namespace {

using viz_test::device;

// The default library with one function renamed away.
std::shared_ptr<gpu::Library> libraryWithout(gpu::Device& dev, const std::string& function) {
    std::string source(gpu::defaultLibrarySource());
    // The trailing space ends the name, so a search for one function cannot stop at a longer name
    // that merely begins with it.
    const std::string marker = "// @function " + function + " ";
    const auto at = source.find(marker);
    // A name with no marker gives null and not the unedited source, which would still hold the
    // function and make the test say nothing.
    if (at == std::string::npos) return nullptr;
    source.replace(at, marker.size(), "// @function " + function + "_absent ");
    return dev.makeLibrary(source);
}

// A frame of a playing instrument: a stereo window, a dry window, voices on the four slots and an
// onset every 20 frames.
VizFrameInput playingFrame(int k, VizSize size) {
    // The frame depends on k and size alone, so two runs that ask for the same k get the same
    // input. The pixel comparison below rests on this.
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = f.viewSize = size;
    // The amplitude swings between 0.1 and 0.3. Over a run of 24 frames it climbs from 0.2 to
    // nearly 0.3 at about frame 16 and then starts to fall.
    const float amp = 0.2f + 0.1f * std::sin(0.1f * static_cast<float>(k));
    for (int i = 0; i < 320; ++i) {
        // The 320 samples span about 19 radians, roughly three cycles of the first channel. The
        // phase moves on by 0.02 a frame, a third of one sample's step.
        const float ph = 0.06f * static_cast<float>(i) + 0.02f * static_cast<float>(k);
        // The second channel runs 1.5 times as fast and starts 0.4 later, so the pair traces an
        // open figure and not a straight diagonal.
        f.scope.push_back({amp * std::sin(ph), amp * std::sin(1.5f * ph + 0.4f)});
        // Both dry channels hold the same value, at half the amplitude of the stereo window.
        f.scopeDry.push_back({0.5f * amp * std::sin(2.0f * ph), 0.5f * amp * std::sin(2.0f * ph)});
    }
    for (int s = 0; s < 4; ++s)
        f.voices.push_back({s, 1, 60.0f + static_cast<float>(s), 0.2f * static_cast<float>(s + 1), true});
    // Frame 0 starts slot 0 and frame 20 starts slot 1, so a 24-frame run holds two onsets. The
    // slot number would wrap back to 0 at frame 80.
    if (k % 20 == 0) f.noteOnsets.push_back({(k / 20) % 4, 60.0f, 0.9f, 1});
    return f;
}

// Plays the frames in order from 0 and returns the picture after the last one. The size is
// announced first, then the renderer is reset, and only then are frames encoded, so each call
// starts a renderer from the same state.
gpu_test::Picture drawFrames(gpu::Device& dev, VizRenderer& renderer, int frames, VizSize size,
                             const std::function<VizFrameInput(int)>& frameAt) {
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    // All frames share this target and each clears it, so whatever carries over from frame to
    // frame is held by the renderer and not by the pixels.
    auto target = gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, w, h);
    renderer.drawableSizeWillChange(size, OrvaneKit::VizQuality::high);
    renderer.reset(OrvaneKit::VizResetReason::selected);
    for (int k = 0; k < frames; ++k) {
        gpu::RenderPassDescriptor pass;
        // The clear colour lands on the exact bytes 9, 10 and 15 for red, green and blue. The
        // tests below use these as the floor for a picture, so they must change together.
        pass.colorAttachments[0] = {target,
                                    0,
                                    gpu::LoadAction::clear,
                                    gpu::StoreAction::store,
                                    {9.0 / 255.0, 10.0 / 255.0, 15.0 / 255.0, 1.0}};
        auto cb = dev.makeCommandBuffer();
        renderer.encode(*cb, pass, frameAt(k));
        cb->commit();
        // Each frame is finished before the next one is encoded, and the last is finished before
        // its pixels are read back.
        cb->waitUntilCompleted();
    }
    return gpu_test::readBgra(*target);
}

// A skin with the three shader functions its renderer looks up. Two skins may name the same
// functions, as oscilloscope and trace do.
struct PenSkinRow {
    VisualizerSkinID skin;
    const char* vertex;
    const char* coreFragment;
    const char* haloFragment;
};
// Every pen skin that lands adds its row.
const PenSkinRow kPenSkins[] = {
    {VisualizerSkinID::oscilloscope, "trace_v", "trace_f_core", "trace_f_halo"},
    {VisualizerSkinID::scope, "scope_v", "scope_f_core", "scope_f_halo"},
    {VisualizerSkinID::trace, "trace_v", "trace_f_core", "trace_f_halo"},
    {VisualizerSkinID::seismograph, "seismograph_v", "seismograph_f_core", "seismograph_f_halo"},
    {VisualizerSkinID::guillocheSpiral, "string_weave_v", "string_weave_f_core", "string_weave_f_halo"},
};

// The skin's renderer built directly, so its error reaches the caller.
std::unique_ptr<VizRenderer> makeDirect(VisualizerSkinID skin, gpu::Device& dev, VizPipelineCache& cache) {
    const auto format = gpu::PixelFormat::bgra8Unorm;
    switch (skin) {
        case VisualizerSkinID::oscilloscope:
            return std::make_unique<OscilloscopeRenderer>(dev, cache, format);
        case VisualizerSkinID::scope:
            return std::make_unique<ScopeRenderer>(dev, cache, format);
        case VisualizerSkinID::trace:
            return std::make_unique<TraceRenderer>(dev, cache, format);
        case VisualizerSkinID::seismograph:
            return std::make_unique<SeismographRenderer>(dev, cache, format);
        case VisualizerSkinID::guillocheSpiral:
            return std::make_unique<StringWeaveRenderer>(dev, cache, format);
        // A table row without a case here comes back as null and throws nothing, so the
        // missing-function test reports "no error" for it.
        default:
            return nullptr;
    }
}

} // namespace

// Takes away one function at a time, for each skin and each of its three names. The factory must
// answer with null, while the constructor called directly must throw an error that names the
// function.
TEST(PenTraceSkins, ALibraryLackingAFunctionGivesTheErrorAndNoRenderer) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const auto& row : kPenSkins) {
        for (const char* name : {row.vertex, row.coreFragment, row.haloFragment}) {
            SCOPED_TRACE(name);
            // A fresh cache for each name keeps pipelines built from an earlier library out of
            // this attempt.
            VizPipelineCache cache(*dev, libraryWithout(*dev, name));
            ASSERT_TRUE(cache.library());
            EXPECT_EQ(VizRendererFactory::make(row.skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7),
                      nullptr);
            try {
                makeDirect(row.skin, *dev, cache);
                // Reached only when nothing was thrown. It records the failure and lets the
                // remaining names run.
                ADD_FAILURE() << "no error";
            } catch (const VizError& error) {
                EXPECT_EQ(error.kind(), VizError::Kind::missingFunction);
                EXPECT_EQ(std::string(error.what()), "Metal function not found: " + std::string(name));
            }
        }
    }
}

TEST(PenTraceSkins, EachDrawsTheSamePixelsForTheSameFramesAndOnlyAddsLight) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const auto& row : kPenSkins) {
        const std::string name(OrvaneKit::rawValue(row.skin));
        SCOPED_TRACE(name);
        VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
        auto first = VizRendererFactory::make(row.skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7);
        // The two renderers share a cache but get different last arguments, 7 and 9. Equal pixels
        // therefore also show that this argument does not change the picture.
        auto second = VizRendererFactory::make(row.skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, 9);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->skinID(), row.skin);
        const VizSize size{320, 190};
        const auto frameAt = [size](int k) { return playingFrame(k, size); };
        // The last frame drawn is k = 23, three frames after the second onset, so the picture has
        // voices, signal and a recent onset in it.
        const auto a = drawFrames(*dev, *first, 24, size, frameAt);
        const auto b = drawFrames(*dev, *second, 24, size, frameAt);
        EXPECT_TRUE(a.bgra == b.bgra);
        std::size_t lit = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const auto p = a.at(x, y);
                // Light that is only added can never take a channel below the clear colour. The
                // first darker pixel ends the test and gives its position.
                ASSERT_TRUE(p.r >= 9 && p.g >= 10 && p.b >= 15) << x << "," << y;
                // The clear colour sums to 34, so a lit pixel has gained more than 86 levels over
                // its three channels.
                lit += (p.r + p.g + p.b > 120) ? 1 : 0;
            }
        EXPECT_GT(lit, 300u) << "the pens show";
        gpu_test::writePng(a, "pen_" + name + "_playing");
    }
}

namespace {

// A graticule skin with nothing playing: its buffers stay the same objects, and a row between the
// horizontal lines is lit at the six columns and dark at the centre column.
template <class Renderer>
void checkGraticule(gpu::Device& dev, const std::string& name, std::size_t vbufBytes) {
    SCOPED_TRACE(name);
    VizPipelineCache cache(dev, VizMetalLibrary::make(dev));
    Renderer renderer(dev, cache, gpu::PixelFormat::bgra8Unorm);
    // Fetched before any frame is drawn, so the same lookups after drawing can show whether a
    // buffer was replaced.
    const auto vbuf = renderer.drawing().buffer("vbuf");
    const auto grid = renderer.drawing().buffer("grid");
    ASSERT_TRUE(vbuf && grid);
    EXPECT_EQ(vbuf->length(), vbufBytes);
    EXPECT_EQ(grid->length(), 512u);
    const VizSize size{1280, 760};
    // No samples, voices or onsets are given, only the size, so what shows is what the skin draws
    // without a signal.
    const auto picture = drawFrames(dev, renderer, 3, size, [size](int) {
        VizFrameInput f;
        f.drawableSize = size;
        return f;
    });
    // This compares the buffer objects and not their bytes: a renderer may rewrite the contents
    // each frame but must not make a new buffer.
    EXPECT_EQ(renderer.drawing().buffer("vbuf"), vbuf);
    EXPECT_EQ(renderer.drawing().buffer("grid"), grid);
    gpu_test::writePng(picture, "pen_" + name + "_graticule_1280x760");
    // Turns x from the range -1 to 1 into a pixel column: -0.75 gives 160 and 0 gives 640. The
    // brightest blue of three neighbouring columns is taken, since a thin line may fall to either
    // side of the rounded one. The row is 220, 30 below the quarter height.
    const auto columnLit = [&](float x) {
        const int px = static_cast<int>(std::lround((x + 1.0f) / 2.0f * 1280.0f));
        int best = 0;
        for (int dx = -1; dx <= 1; ++dx) best = std::max(best, int(picture.at(px + dx, 190 + 30).b));
        return best;
    };
    for (float x : {-0.75f, -0.5f, -0.25f, 0.25f, 0.5f, 0.75f}) EXPECT_GT(columnLit(x), 30) << x;
    // Exactly the blue of the clear colour, so none of the columns 639 to 641 received any light.
    EXPECT_EQ(columnLit(0.0f), 15) << "no vertical centre line";
}

} // namespace

TEST(PenTraceSkins, TheGraticuleSkinsMakeTheirBuffersOnceAndDrawTheirColumns) {
    auto dev = device();
    ASSERT_TRUE(dev);
    // These two skins use the same three shader functions but differ in the length of their vertex
    // buffer, given here in bytes.
    checkGraticule<OscilloscopeRenderer>(*dev, "oscilloscope", 8672);
    checkGraticule<TraceRenderer>(*dev, "trace", 17312);
}

TEST(PenTraceSkins, TheScopesBrightestPixelsInSilenceAreAtTheCentre) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    ScopeRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    const VizSize size{1280, 760};
    const auto picture = drawFrames(*dev, renderer, 4, size, [size](int k) {
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = size;
        // Silence is a full window of 320 zero pairs, which is a different input from a window
        // with no samples.
        f.scope.assign(320, VizFloatPair{0, 0});
        return f;
    });
    gpu_test::writePng(picture, "pen_scope_silence_1280x760");
    int best = 0;
    for (int y = 0; y < 760; ++y)
        for (int x = 0; x < 1280; ++x) best = std::max(best, int(picture.at(x, y).g));
    EXPECT_GT(best, 60);
    // The brightest pixels (the collapsed figures saturate) gather round the centre.
    double sx = 0, sy = 0, n = 0;
    // Averages the positions of the pixels that share the highest green. At least one matches,
    // because best was read from this same picture, so n is not zero below.
    for (int y = 0; y < 760; ++y)
        for (int x = 0; x < 1280; ++x)
            if (picture.at(x, y).g == best) sx += x, sy += y, n += 1;
    // Pixels are numbered from 0, so the middle of 1280 columns is 639.5 and the middle of 760
    // rows is 379.5.
    EXPECT_NEAR(sx / n, 639.5, 1.5);
    EXPECT_NEAR(sy / n, 379.5, 1.5);
    // The glow is round: as far across as down on this wide drawable.
    const auto litAt = [&](int x, int y) { return picture.at(x, y).g > 20; };
    // Counts the unbroken run of lit pixels from the centre to the right and downwards. A glow
    // stretched with the drawable would reach about 1.7 times as far across as down.
    int right = 0, down = 0;
    while (litAt(640 + right + 1, 380)) ++right;
    while (litAt(640, 380 + down + 1)) ++down;
    EXPECT_NEAR(right, down, 1);
}

TEST(PenTraceSkins, TheSeismographsFourLanesEachHoldAPenLineAfterOnsetsOnTheirSlots) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    SeismographRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    const auto penBuf = renderer.drawing().buffer("penBuf");
    ASSERT_TRUE(penBuf);
    EXPECT_EQ(penBuf->length(), 17920u);
    EXPECT_EQ(renderer.drawing().buffer("ruleBuf")->length(), 272u);
    EXPECT_EQ(renderer.drawing().buffer("tickBuf")->length(), 144u);
    const VizSize size{1280, 760};
    // Onsets on slots 0 to 3, a quarter second apart, voices fading after them.
    const auto picture = drawFrames(*dev, renderer, 120, size, [size](int k) {
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = size;
        if (k % 15 == 0 && k < 60)
            f.noteOnsets.push_back({k / 15, 60.0f + static_cast<float>(k / 15), 1.0f, 1});
        // Each voice joins on its slot's onset frame at 0.6 and then decays. By the last frame, k
        // = 119, slot 0 is down to about 0.005 and slot 3 to about 0.03.
        for (int s = 0; s < 4; ++s)
            if (k >= 15 * s)
                f.voices.push_back(
                    {s, 1, 60, 0.6f * std::exp(-0.04f * static_cast<float>(k - 15 * s)), true});
        return f;
    });
    EXPECT_EQ(renderer.drawing().buffer("penBuf"), penBuf);
    gpu_test::writePng(picture, "viz_seismograph_onsets_1280x760");
    // Each lane's band (its centre row ± a lane half-height) holds a lit pen in most columns.
    for (float lane : {0.72f, 0.24f, -0.24f, -0.72f}) {
        SCOPED_TRACE(lane);
        // Lane heights run from 1 at the top to -1 at the bottom: 0.72 gives row 106 and 0.24
        // gives row 288. Centres lie about 182 rows apart, so the bands of 40 rows either way do
        // not overlap.
        const int centre = static_cast<int>((1.0f - lane) / 2.0f * 760.0f);
        int columns = 0;
        // Samples 100 columns, from 100 to 1090. One lit pixel anywhere in the band is enough for
        // a column to count.
        for (int x = 100; x < 1100; x += 10) {
            bool lit = false;
            for (int y = centre - 40; y <= centre + 40 && !lit; ++y) {
                const auto p = picture.at(x, y);
                lit = p.b > 120;
            }
            columns += lit ? 1 : 0;
        }
        EXPECT_GE(columns, 90) << "of 100";
    }
}

// The demo phrase with a tap at the centre right on frames 30-31: the spiral moves to its second
// figure, turns by the tap's nudge and still draws round on the wide drawable.
TEST(PenTraceSkins, TheGuillocheSpiralTakesATapForItsNextFigure) {
    auto dev = device();
    ASSERT_TRUE(dev);
    viz_test::DemoPhraseOptions run{VisualizerSkinID::guillocheSpiral, 90, 1280, 760, 7};
    run.touch = [](int k) {
        VizTouchState t = VizTouchState::idle;
        // Both frames carry generation 1 and the figure index ends at 1, so a press held over two
        // frames counts as a single tap.
        if (k == 30 || k == 31) {
            t.active = true;
            t.uv = {0.8f, 0.5f};
            t.strength = 1;
            t.generation = 1;
        }
        return t;
    };
    const auto tapped = viz_test::playDemoPhrase(*dev, run);
    ASSERT_FALSE(tapped.unavailable.has_value());
    gpu_test::writePng(tapped.picture, "viz_guillocheSpiral_figure1_1280x760");
    const auto* renderer = dynamic_cast<const StringWeaveRenderer*>(tapped.renderer.get());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->planner().figureIndex(), 1);
    // The same run without the touch is the control: its index stays at 0 and its pixels differ,
    // which ties both changes to the tap.
    run.touch = nullptr;
    const auto untouched = viz_test::playDemoPhrase(*dev, run);
    EXPECT_EQ(dynamic_cast<const StringWeaveRenderer*>(untouched.renderer.get())->planner().figureIndex(), 0);
    EXPECT_FALSE(tapped.picture.bgra == untouched.picture.bgra);
    // The bytes are ordered blue, green, red, alpha, so the floors read 15, 10, 9. Alpha is not
    // checked.
    for (std::size_t i = 0; i < tapped.picture.bgra.size(); i += 4)
        ASSERT_TRUE(tapped.picture.bgra[i] >= 15 && tapped.picture.bgra[i + 1] >= 10 &&
                    tapped.picture.bgra[i + 2] >= 9);
}
