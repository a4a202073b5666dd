// The ink fluid on llvmpipe through the real preflight and factory: all thirteen skins pass the
// check and build without a default library, the seeded basin holds no ink and only the
// medium's current, the glyph atlas on the GPU is the CPU's image, the finger's drag stirs the
// quadrant it crossed, and the bands look draws nothing but its paper and ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "VizDemoPhrase.h"
#include "visualizers/InkGlyphAtlas.h"
#include "visualizers/gpu/InkVizRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"
#include "visualizers/gpu/VizShaderCheck.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;

namespace {

// Both the preflight test and the broken-source test walk this list, so a new ink skin has to be
// added here to be covered by them.
const VisualizerSkinID kInkSkins[] = {
    VisualizerSkinID::ink,
    VisualizerSkinID::inkCherry,
    VisualizerSkinID::inkSquid,
    VisualizerSkinID::inkCreamsicle,
    VisualizerSkinID::inkCurrent,
    VisualizerSkinID::inkBio,
    VisualizerSkinID::inkJetStream,
    VisualizerSkinID::inkMagma,
    VisualizerSkinID::fieldBands,
    VisualizerSkinID::fieldHalftone,
    VisualizerSkinID::fieldRorschach,
    VisualizerSkinID::fieldAscii,
    VisualizerSkinID::fieldRorschachWall,
};

using viz_test::device;

// Decodes a 16-bit half, with the sign kept apart from the size. For 0xC000 the sign is set, the
// exponent is 16 and the mantissa 0, so the value is -(1024 * 2^-9) = -2.
float inkHalfToFloat(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
    if (exponent == 31) return mantissa ? std::nanf("") : sign * INFINITY;
    return sign * std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
}

// The channel count must fit the texture's format, as it sets both the row stride (2 bytes per
// channel) and the size of the result. A failed read gives an empty vector, which the callers'
// size checks catch.
std::vector<float> readHalves(gpu::Texture& texture, int channels) {
    const std::size_t count = static_cast<std::size_t>(texture.width()) * texture.height() * channels;
    std::vector<std::uint16_t> raw(count);
    if (!texture.getBytes(raw.data(), static_cast<std::size_t>(texture.width()) * channels * 2,
                          {0, 0, texture.width(), texture.height()}))
        return {};
    std::vector<float> out(count);
    std::transform(raw.begin(), raw.end(), out.begin(), inkHalfToFloat);
    return out;
}

// Advances the fluid by one step of 1/30 s with no input in the braces. The target can be tiny
// because the tests that use this read the simulation's textures and buffers, not the picture. The
// wait makes those ready to read on return.
void step(gpu::Device& dev, InkVizRenderer& renderer) {
    auto target = gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, 64, 38);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto cb = dev.makeCommandBuffer();
    renderer.encodeStep(*cb, pass, {}, 1.0f / 30.0f);
    cb->commit();
    cb->waitUntilCompleted();
}

} // namespace

TEST(InkFluidEndToEnd, EverySkinPassesThePreflightAndBuildsWithoutADefaultLibrary) {
    auto dev = device();
    ASSERT_TRUE(dev);
    // The checker and the cache both get a null library, so an ink skin that needed the default
    // library would fail here.
    VizShaderCheck check(*dev, nullptr);
    VizPipelineCache cache(*dev, nullptr);
    for (const VisualizerSkinID skin : kInkSkins) {
        SCOPED_TRACE(std::string(OrvaneKit::rawValue(skin)));
        EXPECT_EQ(check.check(skin), std::nullopt);
        auto renderer =
            VizRendererFactory::make(skin, *dev, cache, gpu::PixelFormat::bgra8Unorm, std::nullopt);
        ASSERT_TRUE(renderer);
        EXPECT_EQ(renderer->skinID(), skin);
    }
    // A skin outside the ink family gets no renderer from this maker.
    EXPECT_FALSE(InkVizRenderer::make(VisualizerSkinID::cloud, *dev, gpu::PixelFormat::bgra8Unorm));
}

TEST(InkFluidEndToEnd, TheSeededBasinHoldsNoInkAndOnlyTheMediumsCurrent) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const VisualizerSkinID skin : {VisualizerSkinID::ink, VisualizerSkinID::inkJetStream}) {
        SCOPED_TRACE(std::string(OrvaneKit::rawValue(skin)));
        auto renderer = InkVizRenderer::make(skin, *dev, gpu::PixelFormat::bgra8Unorm);
        ASSERT_TRUE(renderer);
        // A single step is enough, since a new renderer seeds its basin on the way. More steps
        // would let the current drift from the seeded one that the bound below describes.
        step(*dev, *renderer);
        const std::vector<float> dye = readHalves(*renderer->dyeTexture(), 4);
        const std::vector<float> vel = readHalves(*renderer->velocityTexture(), 2);
        // The sizes fix the 256x256 grid, and they also stop the test when a read failed and gave
        // nothing.
        ASSERT_EQ(dye.size(), 256u * 256u * 4u);
        ASSERT_EQ(vel.size(), 256u * 256u * 2u);
        float maxInk = 0.0f;
        // The loop starts at 3 because the amount of ink is in the fourth channel. It must be
        // exactly zero, as no rounding is expected where nothing was added.
        for (std::size_t i = 3; i < dye.size(); i += 4) maxInk = std::max(maxInk, std::abs(dye[i]));
        EXPECT_EQ(maxInk, 0.0f);
        // The speed limit follows the palette, so one formula serves both skins. With currentTurb
        // at 0 it is 2.2 * 0.707 * 1.05, about 1.63 times currentStrength.
        const InkPalette& p = renderer->planner().palette();
        // One step after seeding: advection and smoothing only shrink the current, confinement and
        // projection move it by a few per cent at most.
        const float bound = (2.2f * std::sqrt(0.5f) + 1.4f * p.currentTurb) * p.currentStrength * 1.05f;
        float fastest = 0.0f;
        for (std::size_t i = 0; i < vel.size(); i += 2)
            fastest = std::max(fastest, std::hypot(vel[i], vel[i + 1]));
        // The upper limit alone would also pass for a basin at rest, so the fastest cell must
        // reach a tenth of it too.
        EXPECT_GT(fastest, 0.1f * bound) << "the medium moves";
        EXPECT_LE(fastest, bound);
    }
}

TEST(InkFluidEndToEnd, TheGlyphAtlasOnTheGpuIsTheCpuImage) {
    auto dev = device();
    ASSERT_TRUE(dev);
    auto ramp = InkVizRenderer::makeRamp(*dev);
    ASSERT_TRUE(ramp);
    ASSERT_EQ(ramp->width(), 320);
    ASSERT_EQ(ramp->height(), 128);
    // The atlas has one byte per texel, so a row is 320 bytes and the read has the same layout as
    // the CPU image it is compared with.
    std::vector<std::uint8_t> gpuImage(320u * 128u);
    ASSERT_TRUE(ramp->getBytes(gpuImage.data(), 320, {0, 0, 320, 128}));
    EXPECT_TRUE(gpuImage == InkGlyphAtlas::make());
}

TEST(InkFluidEndToEnd, TheDragStirsTheQuadrantItCrossed) {
    auto dev = device();
    ASSERT_TRUE(dev);
    for (const VisualizerSkinID skin : {VisualizerSkinID::ink, VisualizerSkinID::inkCurrent}) {
        SCOPED_TRACE(std::string(OrvaneKit::rawValue(skin)));
        // Right after the drag (frames 25-40): the stir has not yet spread through the basin.
        viz_test::DemoPhraseOptions run{skin, 42, 320, 190, 7};
        // The two runs share skin, length, size and the rest of the options. The gestures are the
        // one thing switched, so the difference between the pictures is the finger's doing.
        run.gestures = true;
        const auto touched = viz_test::playDemoPhrase(*dev, run);
        ASSERT_FALSE(touched.unavailable.has_value()) << *touched.unavailable;
        run.gestures = false;
        const auto untouched = viz_test::playDemoPhrase(*dev, run);
        std::array<double, 4> d{};
        for (int y = 0; y < 190; ++y)
            for (int x = 0; x < 320; ++x) {
                const auto a = touched.picture.at(x, y), b = untouched.picture.at(x, y);
                // The index is 0 for low x and low y, 1 for high x, 2 for high y and 3 for both:
                // pixel (200, 100) adds to d[3]. The four parts have 160x95 pixels each, so their
                // sums can be compared without dividing by an area.
                d[static_cast<std::size_t>((y >= 95 ? 2 : 0) + (x >= 160 ? 1 : 0))] +=
                    std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
        EXPECT_GT(d[0], d[1]);
        EXPECT_GT(d[0], d[2]);
        EXPECT_GT(d[0], d[3]) << d[0] << " " << d[1] << " " << d[2] << " " << d[3];
    }
}

TEST(InkFluidEndToEnd, TheBandsLookDrawsOnlyMixturesOfItsPaperAndInk) {
    auto dev = device();
    ASSERT_TRUE(dev);
    viz_test::DemoPhraseOptions run{VisualizerSkinID::fieldBands, 90, 320, 190, 7};
    run.gestures = true;
    const auto result = viz_test::playDemoPhrase(*dev, run);
    ASSERT_FALSE(result.unavailable.has_value());
    // The two colours are in 0 to 255 levels, like the pixels, and are the ends of the line on
    // which each pixel of this look must lie.
    const std::array<double, 3> ink{14, 14, 15}, paper{244, 242, 240};
    std::size_t atEnds = 0, off = 0;
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 320; ++x) {
            const auto p = result.picture.at(x, y);
            const std::array<double, 3> c{double(p.r), double(p.g), double(p.b)};
            double t = 0, len2 = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                // t is the pixel's place on the line from ink (0) to paper (1), found by
                // projection. For (129, 128, 127) the sums are 77642 and 155509, so t is about
                // 0.499 and the squared distance left is about 0.17.
                t += (c[i] - ink[i]) * (paper[i] - ink[i]);
                len2 += (paper[i] - ink[i]) * (paper[i] - ink[i]);
            }
            // The clamp keeps the nearest point between the two colours, so a pixel darker than
            // the ink or lighter than the paper is measured from that end.
            t = std::clamp(t / len2, 0.0, 1.0);
            double dist2 = 0;
            for (std::size_t i = 0; i < 3; ++i) {
                const double e = c[i] - (ink[i] + t * (paper[i] - ink[i]));
                dist2 += e * e;
            }
            // The distance is squared, so 4.0 allows two levels of rounding off the line.
            off += dist2 > 4.0 ? 1 : 0;
            atEnds += (t < 0.03 || t > 0.97) ? 1 : 0;
        }
    EXPECT_EQ(off, 0u);
    // This is 80 per cent in whole numbers: more than 48640 of the 60800 pixels must be within 3
    // per cent of an end. It keeps a flat grey mixture, which lies on the line too, from passing.
    EXPECT_GT(atEnds * 10, 320u * 190u * 8u) << atEnds;
}

TEST(InkFluidEndToEnd, TracersStayInsideTheGridBandAndARespawnDrawsNothing) {
    auto dev = device();
    ASSERT_TRUE(dev);
    auto renderer = InkVizRenderer::make(VisualizerSkinID::inkJetStream, *dev, gpu::PixelFormat::bgra8Unorm);
    ASSERT_TRUE(renderer);
    for (int i = 0; i < 12; ++i) step(*dev, *renderer);
    std::vector<InkTracer> tracers(InkPlanner::tracerCount);
    // The buffer can be copied straight away because each step waited for the GPU. The vector sets
    // how many bytes are read, so InkTracer must have the layout the shader writes.
    std::memcpy(tracers.data(), renderer->tracerBuffer()->contents(), tracers.size() * sizeof(InkTracer));
    // The band starts one and a half cells in from each side of the 256 grid, so positions run
    // from about 0.0059 to 0.9941.
    const float lo = 1.5f / 256.0f, hi = 1.0f - lo;
    std::size_t moving = 0;
    for (const InkTracer& t : tracers) {
        for (const float c : t.pos) {
            EXPECT_GE(c, lo);
            EXPECT_LE(c, hi);
        }
        // A respawned tracer has no segment and no intensity, so its ribbon is off screen.
        if (t.prevPos == t.pos) {
            EXPECT_EQ(t.intensity, 0.0f);
        }
        moving += t.intensity > 0.0f ? 1 : 0;
    }
    EXPECT_GT(moving, tracers.size() / 2) << "the current carries most tracers";
}

TEST(InkFluidEndToEnd, SmallUniformBlocksTakeTheSplatsFromAStorageBlock) {
    auto dev = device();
    ASSERT_TRUE(dev);
    // With a limit of 16384 bytes the splats move to a storage block and the source changes. With
    // 65536 the ordinary source comes back unchanged.
    const std::string narrow = InkVizRenderer::shaderSourceFor(16384);
    EXPECT_NE(narrow, InkVizRenderer::shaderSource());
    EXPECT_NE(narrow.find("readonly buffer InkSplats"), std::string::npos);
    EXPECT_EQ(InkVizRenderer::shaderSourceFor(65536), InkVizRenderer::shaderSource());
    auto library = dev->makeLibrary(narrow);
    ASSERT_TRUE(library);
    auto splat = library->makeFunction("ink_splat");
    ASSERT_TRUE(splat);
    // Finding the block's name in the text is not enough, so the changed source is also compiled
    // and made into a pipeline.
    EXPECT_TRUE(dev->makeComputePipelineState(splat));
}

TEST(InkFluidEndToEnd, AnInkSourceThatDoesNotCompileFailsAllThirteenSkins) {
    auto dev = device();
    ASSERT_TRUE(dev);
    // Only the ink source is swapped, and the others go through as they are. The marker line is
    // kept so that ink_seed can still be found by name and the text below it is what fails. The
    // returned view stays valid because a string literal outlives the call.
    VizShaderCheck check(*dev, nullptr, [](VizShaderPreflight::LibrarySource source) -> std::string_view {
        if (source == VizShaderPreflight::LibrarySource::inkInline)
            return "// @function ink_seed compute\nthis is not GLSL\n";
        return VizShaderCheck::inlineSource(source);
    });
    for (const VisualizerSkinID skin : kInkSkins)
        EXPECT_EQ(check.check(skin), std::string(VizShaderPreflight::compileFailedMessage))
            << OrvaneKit::rawValue(skin);
    // A skin that does not use the ink source must still pass, so the failure stays with the
    // family that owns it.
    EXPECT_EQ(check.check(VisualizerSkinID::cloud), std::nullopt);
}

// The character and halftone looks read each cell's weather from a pass that evaluates it once per
// cell, and the blot looks mirror the left half of their folded field: the picture must be the one
// the per-pixel weather draws. Grains, a note and a drag move the weather, in a wide and a tall
// view (the crop, and with it the cells, follows the aspect; the tall one has an odd width).
TEST(InkFluidEndToEnd, TheSharedWeatherDrawsWhatThePerPixelWeatherDraws) {
    auto dev = device();
    ASSERT_TRUE(dev);
    const auto frame = [](int k, VizSize size) {
        VizFrameInput f;
        f.time = 3.0 + k / 30.0;
        f.dt = 1.0f / 30.0f;
        f.drawableSize = size;
        for (int i = 0; i < 24; ++i) {
            const float u = static_cast<float>(i) / 24.0f;
            // The grains depend on i and not on k, so each frame repeats the same 24. They run
            // along a diagonal with their other values rising together: i = 12 gives u = 0.5 and
            // the place (0.5, 0.5).
            f.impulses.push_back({static_cast<std::uint32_t>(i),
                                  {0.1f + 0.8f * u, 0.35f + 0.3f * u},
                                  {1.0f, 0.4f},
                                  0.5f + 0.5f * u,
                                  u,
                                  -1.0f + 2.0f * u,
                                  u,
                                  i % 3,
                                  0.5f + u,
                                  u});
        }
        // A note starts on each frame, one higher every time, from 60 to 67 over the eight frames.
        f.noteOnsets = {{0, 60.0f + static_cast<float>(k), 0.9f, 1}};
        f.touch.active = true;
        f.touch.generation = 1;
        f.touch.uv = {0.3f + 0.03f * static_cast<float>(k), 0.4f};
        f.touch.delta = {0.03f, 0.01f};
        return f;
    };
    for (const VisualizerSkinID skin :
         {VisualizerSkinID::fieldAscii, VisualizerSkinID::fieldHalftone, VisualizerSkinID::fieldRorschach,
          VisualizerSkinID::fieldRorschachWall})
        for (const VizSize size : {VizSize{480, 285}, VizSize{191, 320}}) {
            SCOPED_TRACE(std::string(OrvaneKit::rawValue(skin)) + " " + std::to_string(int(size.width)));
            // The two renderers differ in the sharing mode alone. The frame is worked out from its
            // number and the size, so both get identical input.
            auto cells = InkVizRenderer::make(skin, *dev, gpu::PixelFormat::bgra8Unorm);
            auto pixels = InkVizRenderer::make(skin, *dev, gpu::PixelFormat::bgra8Unorm,
                                               InkVizRenderer::Sharing::perPixel);
            ASSERT_TRUE(cells && pixels);
            gpu_test::Picture pictures[2];
            for (int k = 0; k < 2; ++k) {
                InkVizRenderer& renderer = k == 0 ? *cells : *pixels;
                auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, int(size.width),
                                                   int(size.height));
                // The frames go one after another into the same target, so the picture compared is
                // the eighth, after the weather has had time to move.
                for (int n = 0; n < 8; ++n) {
                    gpu::RenderPassDescriptor pass;
                    pass.colorAttachments[0] = {
                        target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
                    auto cb = dev->makeCommandBuffer();
                    renderer.encode(*cb, pass, frame(n, size));
                    cb->commit();
                    cb->waitUntilCompleted();
                }
                pictures[k] = gpu_test::readBgra(*target);
            }
            ASSERT_EQ(pictures[0].bgra.size(), pictures[1].bgra.size());
            std::size_t differing = 0, light = 0;
            int worst = 0;
            for (std::size_t i = 0; i < pictures[0].bgra.size(); i += 4) {
                // A pixel's difference is the largest of its three colour channels. The fourth
                // byte, alpha, is left out.
                int delta = 0;
                for (std::size_t c = 0; c < 3; ++c)
                    delta = std::max(delta,
                                     std::abs(int(pictures[0].bgra[i + c]) - int(pictures[1].bgra[i + c])));
                differing += delta > 0 ? 1 : 0;
                worst = std::max(worst, delta);
                light += pictures[1].bgra[i + 1] > 128 ? 1 : 0;
            }
            const std::size_t count = pictures[0].bgra.size() / 4;
            // Two blank pictures would match as well, so light pixels, judged by green above 128
            // in the reference, must make up between 5 and 95 per cent.
            EXPECT_GT(light, count / 20) << "the look draws both its colours";
            EXPECT_LT(light, count - count / 20);
            // The cell pass is a compute kernel and the present a fragment function, and a mirrored
            // pixel's position is its own to the last bit only on the left: a weather value may come
            // out a last bit apart, which moves a rare edge pixel by one level.
            EXPECT_LE(worst, 1);
            // One pixel in 5000 may differ. That is 27 of the 136800 in the wide view and 12 of
            // the 61120 in the tall one.
            EXPECT_LE(differing, count / 5000) << "worst " << worst;
        }
}
