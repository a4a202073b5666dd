// The line-drawn skins (fractal tree, harmonic filaments, harmonograph) on llvmpipe through the
// real shader check and factory: what the demo phrase and its gesture script do to each picture,
// and that a second run draws the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdlib>
#include <string>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/FractalTreeRenderer.h"
#include "visualizers/gpu/HarmonicFilamentsRenderer.h"
#include "visualizers/gpu/HarmonographRenderer.h"
#include "visualizers/gpu/VizAdditiveBlend.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRendererFactory.h"
#include "visualizers/gpu/VizShaderCheck.h"

using namespace viz_test;
using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

namespace {

using viz_test::device;

// Pixels brighter than the host's clear colour (9, 10, 15) by more than `margin` in any channel.
bool lit(gpu_test::Bgra p, int margin = 6) {
    // The comparison is strict: with the default margin, red counts from 16, green from 17 and
    // blue from 22.
    return p.r > 9 + margin || p.g > 10 + margin || p.b > 15 + margin;
}

std::size_t litPixels(const gpu_test::Picture& picture) {
    std::size_t n = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) n += lit(picture.at(x, y)) ? 1 : 0;
    return n;
}

// The fixed options are the same for every run, so two runs of one skin at one size differ only by
// the gestures flag. The result also holds the renderer, which lets a test look at its state after
// the last frame.
DemoPhraseResult play(gpu::Device& dev, VisualizerSkinID skin, bool gestures, int width = 1280,
                      int height = 760) {
    DemoPhraseOptions run{skin, 90, width, height, 7};
    run.gestures = gestures;
    return playDemoPhrase(dev, run);
}

TEST(LineSkins, TheTapAtFrame70PlantsASecondTree) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseResult tapped = play(*dev, VisualizerSkinID::fractalTree, true);
    // The message dereferences the reason, which is fine because the streamed part is evaluated
    // only when the assertion fails, and then there is a reason.
    ASSERT_FALSE(tapped.unavailable.has_value()) << *tapped.unavailable;
    const DemoPhraseResult untouched = play(*dev, VisualizerSkinID::fractalTree, false);
    ASSERT_FALSE(untouched.unavailable.has_value());
    // These pointers borrow from the results, which must stay alive as long as they are used. The
    // cast gives null if the factory made some other kind of renderer, and the assertion below
    // stops the test then.
    const auto* withTap = dynamic_cast<const FractalTreeRenderer*>(tapped.renderer.get());
    const auto* without = dynamic_cast<const FractalTreeRenderer*>(untouched.renderer.get());
    ASSERT_TRUE(withTap && without);
    EXPECT_EQ(withTap->planner().trees().size(), 2u) << "the drag planted nothing, the tap one tree";
    EXPECT_EQ(without->planner().trees().size(), 1u);
    // A second tree must add geometry as well as an entry in the list, so the vertex count and the
    // lit pixels are both compared with the untouched run.
    EXPECT_GT(withTap->lastVertexCount(), without->lastVertexCount());
    EXPECT_GT(litPixels(tapped.picture), litPixels(untouched.picture));
    // The drag's bend stays behind after the release.
    EXPECT_NE(withTap->planner().restLean(), 0.0f);
    const DemoPhraseResult again = play(*dev, VisualizerSkinID::fractalTree, true);
    EXPECT_TRUE(again.picture.bgra == tapped.picture.bgra) << "a second run drew other pixels";
}

// The renderer names four of each segment's six vertices through its index buffer: the forest it
// draws must be, pixel for pixel, the plain six-vertex triangle list of the same frame.
TEST(LineSkins, TheTreesIndexedStrokesDrawTheSixVertexListsPixels) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    FractalTreeRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({1280, 760}, OrvaneKit::VizQuality::high);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, 1280, 760);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    const auto draw = [&](const VizFrameInput& frame) {
        auto commands = dev->makeCommandBuffer();
        renderer.encode(*commands, pass, frame);
        commands->commit();
        commands->waitUntilCompleted();
    };
    VizFrameInput frame;
    frame.dt = 1.0f / 60.0f;
    frame.drawableSize = {1280, 760};
    frame.quality = OrvaneKit::VizQuality::high;
    // Three taps beside the default tree, then the forest grown past its ramp.
    for (std::uint32_t g = 1; g <= 3; ++g) {
        // Each tap is one frame with the finger down and one with it up, under a new generation so
        // that it counts as a separate touch. The three land at 0.25, 0.5 and 0.75 of the width.
        frame.touch = {};
        frame.touch.active = true;
        frame.touch.uv = {0.25f * static_cast<float>(g), 0.5f};
        frame.touch.generation = g;
        draw(frame);
        frame.touch.active = false;
        draw(frame);
    }
    // A single step of three seconds carries the new trees through their growth without drawing
    // some 180 frames.
    frame.dt = 3.0f;
    draw(frame);
    frame.dt = 1.0f / 60.0f;
    // The copy must be taken before the next draw. It then holds the state from which the renderer
    // plans that frame, and planning the same frame with it gives the same vertices. Taken
    // afterwards, it would be one frame ahead and the pictures could not match.
    FractalTreePlanner planner = renderer.planner();
    draw(frame);
    // At six vertices a segment this is more than 15000 segments, so the comparison covers a full
    // forest and not just a few strokes.
    ASSERT_GT(renderer.lastVertexCount(), 90000u) << "four grown trees";
    // Read back now, because the second drawing clears and reuses the same target.
    const gpu_test::Picture indexed = gpu_test::readBgra(*target);

    auto vertices = dev->makeBuffer(FractalTreePlanner::vertexBytes);
    ASSERT_TRUE(vertices);
    // The planner writes its six-vertex list straight into the buffer's memory and returns how
    // many vertices it used. The buffer is made for the planner's maximum, so the span given here
    // fits.
    const std::size_t count = planner.plan(
        frame, {static_cast<TreeVertex*>(vertices->contents()), FractalTreePlanner::maxVertices});
    ASSERT_EQ(count, renderer.lastVertexCount());
    // Read after plan, so that the uniforms belong to the frame just planned.
    const TreeU u = planner.uniforms();
    auto commands = dev->makeCommandBuffer();
    auto* encoder = commands->makeRenderCommandEncoder(pass);
    ASSERT_TRUE(encoder);
    // The pipeline is asked for under the renderer's own name and functions with nothing set up
    // here. Both drawings need the same blending, or the pixels would differ for a reason that has
    // nothing to do with indices.
    encoder->setRenderPipelineState(cache.renderPipeline("fractal_tree", "fractal_tree_v", "fractal_tree_f",
                                                         [](gpu::RenderPipelineDescriptor&) {}));
    encoder->setVertexBuffer(vertices, 0, 0);
    encoder->setVertexBytes(&u, sizeof u, 1);
    // No index buffer this time: each run of three vertices in the list is a triangle of its own.
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, static_cast<int>(count));
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    const gpu_test::Picture listed = gpu_test::readBgra(*target);
    // Two empty pictures would also be equal. Asking for more than 100000 lit pixels, about a
    // tenth of the picture, rules that out.
    EXPECT_GT(litPixels(listed), 100000u);
    EXPECT_TRUE(indexed.bgra == listed.bgra) << "the indexed draw differs from the triangle list";
}

TEST(LineSkins, TheFilamentsAreCentredNearTheirSlotsAnchors) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseResult result = play(*dev, VisualizerSkinID::harmonicFilaments, true);
    ASSERT_FALSE(result.unavailable.has_value()) << *result.unavailable;
    const auto* renderer = dynamic_cast<const HarmonicFilamentsRenderer*>(result.renderer.get());
    ASSERT_TRUE(renderer);
    const auto& draws = renderer->lastDraws();
    ASSERT_FALSE(draws.empty()) << "the phrase's last note still glows";
    // The picture's brightness centroid against the strands' anchors weighted by their core alpha.
    const gpu_test::Picture& picture = result.picture;
    double wx = 0, wy = 0, w = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const auto p = picture.at(x, y);
            // The clear colour is subtracted and the rest cut at zero, so the background weighs
            // nothing. Otherwise its 972800 pixels would pull the centroid to the middle of the
            // picture.
            const double b = std::max(0, p.r - 9) + std::max(0, p.g - 10) + std::max(0, p.b - 15);
            wx += b * x;
            wy += b * y;
            w += b;
        }
    ASSERT_GT(w, 0.0);
    double ax = 0, ay = 0, aw = 0;
    const double aspect = 1280.0 / 760.0;
    // The draws come in pairs and only the second of each, at index 1, 3 and so on, is used, so
    // each strand counts once.
    for (std::size_t i = 1; i < draws.size(); i += 2) {
        const double a = draws[i].alpha * draws[i].radius;
        // Anchors run from -aspect to aspect in x and from -1 to 1 upward in y, while pixel rows
        // count downward. An anchor of (0, 0.5) becomes x = 640 and y = (0.5 - 0.25) * 760 = 190.
        ax += a * (draws[i].anchor[0] / aspect * 0.5 + 0.5) * 1280.0;
        ay += a * (0.5 - draws[i].anchor[1] * 0.5) * 760.0;
        aw += a;
    }
    // The strands swing and glow around their anchors, so 80 pixels are allowed. If the weights
    // added up to zero, the division would give a value that is not a number, and the check would
    // fail.
    EXPECT_NEAR(wx / w, ax / aw, 80.0);
    EXPECT_NEAR(wy / w, ay / aw, 80.0);
    // At least one percent of the picture must be lit, here more than 9728 pixels.
    EXPECT_GT(litPixels(picture), 1280u * 760u / 100u);
    const DemoPhraseResult again = play(*dev, VisualizerSkinID::harmonicFilaments, true);
    EXPECT_TRUE(again.picture.bgra == picture.bgra) << "a second run drew other pixels";
}

// Brightness-weighted centre of what is drawn over the clear colour, in pixels.
std::pair<double, double> brightCentre(const gpu_test::Picture& picture) {
    double wx = 0, wy = 0, w = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const auto p = picture.at(x, y);
            const double b = std::max(0, p.r - 9) + std::max(0, p.g - 10) + std::max(0, p.b - 15);
            wx += b * x;
            wy += b * y;
            w += b;
        }
    // The floor of 1 avoids dividing by zero for an empty picture, which then gives (0, 0). It
    // changes no other result: the weights are whole numbers, so the sum of a picture with any
    // light is at least 1.
    return {wx / std::max(w, 1.0), wy / std::max(w, 1.0)};
}

// A held finger bends the live strands toward it; the parallel-mode bed shows behind them.
TEST(LineSkins, TheFingerBendsTheStrandsTowardIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    // Every run builds its own renderer and target and shares only the pipeline cache, so no
    // strand or bend can leak from one run into the next.
    const auto draw = [&](bool touching, std::int64_t parallelMode) {
        HarmonicFilamentsRenderer renderer(cache, gpu::PixelFormat::bgra8Unorm);
        renderer.drawableSizeWillChange({640, 380}, OrvaneKit::VizQuality::high);
        gpu::OffscreenTarget target(*dev, 640, 380);
        for (int k = 0; k < 20; ++k) {
            VizFrameInput f;
            f.time = k / 60.0;
            f.dt = 1.0f / 60.0f;
            f.drawableSize = {640, 380};
            // Two notes are held at full level in all 20 frames, so the strands are still alive
            // when the picture is read.
            f.voices = {{0, 1, 60.0f, 1.0f, true}, {1, 1, 67.0f, 1.0f, true}};
            f.patch.parallelMode = parallelMode;
            // The position is set in every run, but the finger only counts while active is true.
            f.touch.active = touching;
            f.touch.uv = {0.9f, 0.5f};
            auto commands = dev->makeCommandBuffer();
            gpu::RenderPassDescriptor pass;
            // The clear colour must be the one that lit and brightCentre take as background, 9, 10
            // and 15 of 255. Any other would count as light all over the picture.
            pass.colorAttachments[0] = {target.texture(),
                                        0,
                                        gpu::LoadAction::clear,
                                        gpu::StoreAction::store,
                                        {9.0 / 255.0, 10.0 / 255.0, 15.0 / 255.0, 1.0}};
            renderer.encode(*commands, pass, f);
            commands->commit();
            commands->waitUntilCompleted();
        }
        return gpu_test::Picture{640, 380, target.readback()};
    };
    // The second and third runs each change one thing against the first, so a difference can be
    // put down to the finger or to the bed alone.
    const auto free = draw(false, 0), bent = draw(true, 0), withBed = draw(false, 1);
    gpu_test::writePng(bent, "harmonicFilaments_bent_640x380");
    gpu_test::writePng(withBed, "harmonicFilaments_bed_640x380");
    // The finger rests at 0.9 * 640 = 576, well right of the middle, so the bend must move the
    // centre of the light to the right by more than 10 pixels.
    EXPECT_GT(brightCentre(bent).first, brightCentre(free).first + 10) << "toward the finger on the right";
    EXPECT_GT(litPixels(withBed), litPixels(free)) << "the bed adds its strand";
}

// Without notes or gestures the figures collapse onto the centre: only the centre dot and the
// collapsed figures light pixels, all near the middle of the picture.
TEST(LineSkins, ASilentHarmonographLightsOnlyTheCentre) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizShaderCheck check(*dev, VizMetalLibrary::make(*dev));
    // The check returns nothing when the skin's shaders are in order. Running it first keeps a
    // shader problem apart from a wrong picture.
    ASSERT_EQ(check.check(VisualizerSkinID::harmonograph), std::nullopt);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    auto renderer = VizRendererFactory::make(VisualizerSkinID::harmonograph, *dev, cache,
                                             gpu::PixelFormat::bgra8Unorm, 7);
    ASSERT_TRUE(renderer);
    gpu::OffscreenTarget target(*dev, 640, 380);
    renderer->drawableSizeWillChange({640, 380}, OrvaneKit::VizQuality::high);
    renderer->reset(OrvaneKit::VizResetReason::selected);
    for (int k = 0; k < 30; ++k) {
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = {640, 380};
        // Silence is a full window of zero samples and not an empty one, so figures are still
        // traced and have to shrink to the centre.
        f.scope.assign(256, {0.0f, 0.0f});
        f.scopeDry.assign(256, {0.0f, 0.0f});
        auto commands = dev->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target.texture(),
                                    0,
                                    gpu::LoadAction::clear,
                                    gpu::StoreAction::store,
                                    {9.0 / 255.0, 10.0 / 255.0, 15.0 / 255.0, 1.0}};
        renderer->encode(*commands, pass, f);
        commands->commit();
        commands->waitUntilCompleted();
    }
    gpu_test::Picture picture{640, 380, target.readback()};
    gpu_test::writePng(picture, "harmonograph_silent_640x380");
    std::size_t near = 0, far = 0;
    for (int y = 0; y < 380; ++y)
        for (int x = 0; x < 640; ++x) {
            // The margin of 2 is tighter than the default 6, so even a faint trace away from the
            // centre counts.
            if (!lit(picture.at(x, y), 2)) continue;
            (std::hypot(x - 319.5, y - 189.5) < 16 ? near : far) += 1;
        }
    // The centre of 640 by 380 pixels lies between pixels, at (319.5, 189.5). Some light within 16
    // pixels of it is required, so a blank picture fails too.
    EXPECT_GT(near, 10u);
    EXPECT_EQ(far, 0u);
}

// A quality change reallocates the trail pair at its edge and starts it black: after one frame
// of a window too short for a figure, only the centre dot is in the trail.
TEST(LineSkins, TheHarmonographsTrailFollowsTheQualityAndStartsBlack) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    HarmonographRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    ASSERT_TRUE(renderer.currentTrail());
    // A new renderer already has a trail, 512 texels wide, before it is given any size. That is
    // why this test can draw before it calls drawableSizeWillChange.
    EXPECT_EQ(renderer.currentTrail()->width(), 512);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, 320, 190);
    // The drawable stays at 320 by 190 throughout, so a change in the trail's edge can come only
    // from the quality.
    const auto frame = [&](std::vector<VizFloatPair> window, OrvaneKit::VizQuality quality) {
        VizFrameInput f;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = {320, 190};
        f.quality = quality;
        f.scope = std::move(window);
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
        auto cb = dev->makeCommandBuffer();
        renderer.encode(*cb, pass, f);
        cb->commit();
        cb->waitUntilCompleted();
    };
    std::vector<VizFloatPair> figure;
    for (int i = 0; i < 512; ++i) figure.push_back({0.5f * std::sin(0.11f * i), 0.5f * std::cos(0.17f * i)});
    // These frames put a wide figure into the first trail. If its content were carried over to the
    // new one, it would light texels far from the centre.
    for (int k = 0; k < 5; ++k) frame(figure, OrvaneKit::VizQuality::high);
    renderer.drawableSizeWillChange({320, 190}, OrvaneKit::VizQuality::ultra);
    ASSERT_EQ(renderer.currentTrail()->width(), 768);
    // With an empty window this frame adds no figure of its own, so anything far from the centre
    // would have to come from before the quality change.
    frame({}, OrvaneKit::VizQuality::ultra);
    auto trail = renderer.currentTrail();
    std::vector<std::uint16_t> texels(768u * 768u * 4u);
    // A row holds 768 texels of four half floats, 8 bytes each.
    ASSERT_TRUE(trail->getBytes(texels.data(), 768u * 8u, {0, 0, 768, 768}));
    std::size_t near = 0, far = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 768; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * 768u + static_cast<std::size_t>(x)) * 4u;
            // The half floats need no decoding here, because positive zero has all its bits clear.
            // Alpha is left out, so a texel that is black but opaque still counts as empty.
            if (texels[i] == 0 && texels[i + 1] == 0 && texels[i + 2] == 0) continue;
            (std::hypot(x - 383.5, y - 383.5) < 12 ? near : far) += 1;
        }
    // The dot must be there, or an entirely black trail would pass the check below.
    EXPECT_GT(near, 0u);
    EXPECT_EQ(far, 0u) << "the figures drawn at high quality are not in the new trail";
}

TEST(LineSkins, TheHarmonographTracesThePhraseRepeatably) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const DemoPhraseResult first = play(*dev, VisualizerSkinID::harmonograph, true, 640, 380);
    ASSERT_FALSE(first.unavailable.has_value()) << *first.unavailable;
    gpu_test::writePng(first.picture, "harmonograph_phrase_640x380");
    // One percent of this picture is 2432 pixels, enough to show that the phrase drew more than
    // the centre dot.
    EXPECT_GT(litPixels(first.picture), 640u * 380u / 100u);
    const DemoPhraseResult second = play(*dev, VisualizerSkinID::harmonograph, true, 640, 380);
    EXPECT_TRUE(first.picture.bgra == second.picture.bgra) << "a second run drew other pixels";
}

} // namespace

// The harmonograph's present shades only the ellipse its figures are confined to (with a margin),
// not the whole drawable. A loud, swollen figure pressed against the clip, at two aspects in turn
// (the wider one's clip reaches farther), then a
// frame without a figure (so no live overlay is drawn): the picture is the trail presented over
// the whole drawable, as the full-screen triangle does it.
TEST(LineSkins, TheHarmonographsEllipsePresentShowsTheWholeTrail) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    HarmonographRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({1280, 760}, OrvaneKit::VizQuality::high);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, 1280, 760);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    // Both sines run at full amplitude and different rates, so the figure spreads over the whole
    // square and reaches its corners.
    std::vector<VizFloatPair> loud;
    for (int i = 0; i < 1024; ++i)
        loud.push_back(
            {std::sin(0.031f * static_cast<float>(i)), std::sin(0.047f * static_cast<float>(i) + 0.4f)});
    const auto frame = [&](VizSize size, std::vector<VizFloatPair> window) {
        VizFrameInput f;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = size;
        // Onsets keep the excitation at its ceiling: the figures swell against the clip.
        if (!window.empty()) f.noteOnsets = {{0, 60.0f, 1.0f, 6}};
        // The order matters: the window is tested for onsets and copied into the scope before it
        // is moved away into the dry scope.
        f.scope = window;
        f.scopeDry = std::move(window);
        auto cb = dev->makeCommandBuffer();
        renderer.encode(*cb, pass, f);
        cb->commit();
        cb->waitUntilCompleted();
    };
    for (int k = 0; k < 40; ++k) frame({1280, 760}, loud);
    // Only the size told to the renderer changes here; the target stays at 1280 by 760. The wider
    // shape leaves light in the trail farther out than the first one could.
    for (int k = 0; k < 40; ++k) frame({1600, 500}, loud); // wider: the figures reach farther out
    // Back at the target's own shape, this frame presents what both loops left in the trail. It is
    // the picture the full-screen version has to match.
    frame({1280, 760}, {});
    const gpu_test::Picture shown = gpu_test::readBgra(*target);

    // The pipeline gets a name of its own, so that it is kept apart from the renderer's own
    // present in the cache. The blending must be the renderer's, or the comparison would measure
    // that instead of the covered area.
    auto full = cache.renderPipeline(
        "test_harmonograph_present_full", "harmonograph_fs_v", "harmonograph_present_f",
        [](gpu::RenderPipelineDescriptor& d) { additiveWithAlpha(d, gpu::PixelFormat::bgra8Unorm); });
    ASSERT_TRUE(full);
    // Aspect, exposure and fit must equal those of the last frame, and so exposure and fit are
    // read from the renderer's own style.
    const HarmonographPresentU u{1280.0f / 760.0f, renderer.planner().style().exposure,
                                 renderer.planner().style().fit, 0};
    auto cb = dev->makeCommandBuffer();
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    ASSERT_TRUE(encoder);
    encoder->setRenderPipelineState(full);
    // No frame has been drawn since the one being compared, so this is still the trail it showed.
    encoder->setFragmentTexture(renderer.currentTrail(), 0);
    encoder->setFragmentSamplerState(makeLinearSampler(*dev), 0);
    encoder->setFragmentBytes(&u, sizeof u, 0);
    // Three vertices make one triangle that covers the whole drawable, so no pixel is left out as
    // it could be outside the ellipse.
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    const gpu_test::Picture whole = gpu_test::readBgra(*target);

    // If the trail were empty, both pictures would be equally black and the comparison would prove
    // nothing.
    EXPECT_GT(litPixels(whole), 20000u) << "the trail shows";
    std::size_t unlike = 0;
    int worst = 0;
    // Every byte is compared and not just the sum, so a strip cut off at the rim of the ellipse
    // shows up in worst even if it is only a few pixels wide.
    for (std::size_t i = 0; i < whole.bgra.size(); ++i) {
        const int d = std::abs(int(shown.bgra[i]) - int(whole.bgra[i]));
        worst = std::max(worst, d);
        unlike += d > 0 ? 1 : 0;
    }
    // The two shapes reach the same pixel through different interpolation, so a rounding step of
    // one level is accepted, but in fewer than 500 of the 3891200 channel values.
    EXPECT_LE(worst, 1) << unlike << " channels differ";
    EXPECT_LT(unlike, 500u);
}
