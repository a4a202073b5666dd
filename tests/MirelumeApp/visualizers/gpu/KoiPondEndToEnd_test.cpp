// The koi pond on llvmpipe through the real pipeline cache: a missing function is named, the fish
// texture follows the drawable, the fish are drawn where their heads are, the water's corners keep
// its colours, a note's ripple shows on its ring, a swipe across a fish startles it, and a reset
// replays the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "gpu/DefaultLibrary.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/KoiPondRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

namespace {

using viz_test::device;

// The clock starts at 2 s, so k = 30 gives 2.5 s. Nothing here depends on earlier calls, which
// lets a test replay a run by passing the same k again.
VizFrameInput koiFrameAt(int k, int width, int height) {
    VizFrameInput f;
    f.time = 2.0 + k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {static_cast<double>(width), static_cast<double>(height)};
    return f;
}

// A pond ready to draw, with its own pipeline cache, renderer and a single target that all frames
// share. The device is only borrowed and must outlive it.
struct Pond {
    Pond(gpu::Device& dev, int width, int height)
        : dev(dev), cache(dev, VizMetalLibrary::make(dev)),
          renderer(dev, cache, gpu::PixelFormat::bgra8Unorm),
          target(gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, width, height)), width(width),
          height(height) {
        // The size has to come before the first draw, because an unsized renderer draws nothing
        // and leaves its fish where they are.
        renderer.drawableSizeWillChange({static_cast<double>(width), static_cast<double>(height)},
                                        VizQuality::high);
        renderer.reset(OrvaneKit::VizResetReason::selected);
    }
    void draw(const VizFrameInput& frame) {
        gpu::RenderPassDescriptor pass;
        // The clear colour is magenta, so a pixel the pond fails to cover would keep a colour that
        // stands out in the picture.
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {1, 0, 1, 1}};
        auto cb = dev.makeCommandBuffer();
        renderer.encode(*cb, pass, frame);
        cb->commit();
        cb->waitUntilCompleted();
    }
    gpu_test::Picture picture() { return gpu_test::readBgra(*target); }
    // The view pixel showing a pond point.
    std::pair<int, int> pixelOf(KoiPoint pond) const {
        const auto scale = renderer.planner().viewScale();
        // The view shows a part of the pond around its middle, so the offset from 0.5 is divided
        // by the scale. With a y scale of 0.59375, pond y 0.75 becomes v = 0.5 + 0.25 / 0.59375,
        // about 0.921, which is near row 700 of 760. A point outside the view gives a pixel
        // outside the picture, and callers must check for that.
        const float u = 0.5f + (pond.x - 0.5f) / scale[0], v = 0.5f + (pond.y - 0.5f) / scale[1];
        return {static_cast<int>(u * static_cast<float>(width)),
                static_cast<int>(v * static_cast<float>(height))};
    }

    // Members are built in this order, and the renderer needs the cache when it is built. Keep the
    // cache above it, which also means that the renderer is destroyed first.
    gpu::Device& dev;
    VizPipelineCache cache;
    KoiPondRenderer renderer;
    std::shared_ptr<gpu::Texture> target;
    int width, height;
};

// The fish texture's coverage (alpha) per texel, from its half floats.
std::vector<float> coverage(const KoiPondRenderer& renderer) {
    const int edge = renderer.fishTextureEdge();
    std::vector<std::uint16_t> halves(static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge) * 4);
    // A failed read returns an empty list, so callers must check the size before they index into
    // it.
    if (!renderer.fishTexture()->getBytes(halves.data(), static_cast<std::size_t>(edge) * 8,
                                          {0, 0, edge, edge}))
        return {};
    std::vector<float> alpha(static_cast<std::size_t>(edge) * static_cast<std::size_t>(edge));
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        // Alpha is the fourth half float of each texel, hence the offset of 3.
        const std::uint16_t h = halves[i * 4 + 3];
        const int exponent = (h >> 10) & 31;
        const float mantissa = static_cast<float>(h & 1023);
        // 0x3800 has exponent 14 and mantissa 0, which gives 1.0 * 2^-1 = 0.5. With exponent 0 the
        // mantissa counts in steps of 2^-24 instead.
        const float magnitude =
            exponent == 0 ? std::ldexp(mantissa, -24) : std::ldexp(1.0f + mantissa / 1024.0f, exponent - 15);
        alpha[i] = (h & 0x8000) ? -magnitude : magnitude;
    }
    return alpha;
}

} // namespace

TEST(KoiPondEndToEnd, AMissingPresentFunctionIsNamed) {
    auto dev = device();
    ASSERT_TRUE(dev);
    std::string source(gpu::defaultLibrarySource());
    const auto at = source.find("// @function koi_present_f fragment");
    ASSERT_NE(at, std::string::npos);
    // The marker is renamed in a copy of the source, and the cache below is built on that copy.
    // The constructor and the factory therefore both look for a function that is not there.
    source.replace(at, std::strlen("// @function koi_present_f"), "// @function koi_present_x");
    VizPipelineCache cache(*dev, dev->makeLibrary(source));
    try {
        KoiPondRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
        ADD_FAILURE() << "a missing function must throw";
    } catch (const VizError& error) {
        EXPECT_EQ(error.description(), "Metal function not found: koi_present_f");
    }
    // The factory answers the same failure with null, so its caller has no exception to catch.
    EXPECT_EQ(
        VizRendererFactory::make(VisualizerSkinID::koiPond, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7),
        nullptr);
}

TEST(KoiPondEndToEnd, TheFishTextureFollowsTheDrawableAndNothingIsDrawnWithoutIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    KoiPondRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    EXPECT_FALSE(renderer.fishTexture());
    // Before the first size: no pass at all, and the pond does not move.
    const auto fishBefore = renderer.planner().fish();
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, 64, 64);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {1, 0, 0, 1}};
    auto cb = dev->makeCommandBuffer();
    // Encoding before any size is allowed. It must not advance the planner either, or the pond
    // would have moved on before its first visible frame.
    renderer.encode(*cb, pass, koiFrameAt(0, 64, 64));
    cb->commit();
    cb->waitUntilCompleted();
    EXPECT_EQ(renderer.planner().fish(), fishBefore);

    // The expected edges are half the width held between 128 and 1536. 1920 gives 960, 100 would
    // give 50 and is raised to 128, and 4000 would give 2000 and is cut to 1536. A size that is
    // not a number ends at the lower bound.
    struct Case {
        VizSize size;
        int edge;
    } cases[] = {{{1920, 1080}, 960},
                 {{1280, 760}, 640},
                 {{100, 100}, 128},
                 {{4000, 3000}, 1536},
                 {{std::nan(""), std::nan("")}, 128}};
    for (const Case& c : cases) {
        renderer.drawableSizeWillChange(c.size, VizQuality::high);
        ASSERT_TRUE(renderer.fishTexture());
        EXPECT_EQ(renderer.fishTexture()->width(), c.edge);
        EXPECT_EQ(renderer.fishTexture()->height(), c.edge);
        EXPECT_EQ(renderer.fishTexture()->pixelFormat(), gpu::PixelFormat::rgba16Float);
        EXPECT_EQ(renderer.fishTexture()->usage(),
                  gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget);
    }
    // The last case left the edge at 128, and half of 256 is 128 again, so the very same texture
    // object must remain although size and quality both changed. A new last case with another edge
    // would break this step.
    const auto kept = renderer.fishTexture();
    renderer.drawableSizeWillChange({256, 10}, VizQuality::low); // the same edge of 128
    EXPECT_EQ(renderer.fishTexture(), kept);
    for (int i = 0; i < 3; ++i) {
        // These lengths are in bytes, so a change to the vertex or ripple layout, or to how many
        // of them fit, has to be carried over here.
        EXPECT_EQ(renderer.vertexBuffer(i)->length(), 10240u);
        EXPECT_EQ(renderer.rippleBuffer(i)->length(), 384u);
    }
    EXPECT_EQ(renderer.patchBuffer()->length(), 320u);
    EXPECT_EQ(std::memcmp(renderer.patchBuffer()->contents(), renderer.planner().patchBuffer().data(), 320),
              0);
}

TEST(KoiPondEndToEnd, FishAreDrawnAtTheirHeadsTheWaterKeepsItsColoursAndARippleShowsOnItsRing) {
    auto dev = device();
    ASSERT_TRUE(dev);
    Pond pond(*dev, 1280, 760);
    for (int k = 0; k < 10; ++k) pond.draw(koiFrameAt(k, 1280, 760));
    const gpu_test::Picture before = pond.picture();

    // Fish coverage around every head, none in the texture's far corners.
    const std::vector<float> alpha = coverage(pond.renderer);
    const int edge = pond.renderer.fishTextureEdge();
    ASSERT_EQ(edge, 640);
    ASSERT_EQ(alpha.size(), 640u * 640u);
    // There is no bounds check, so the window around a head below needs the head to be at least 4
    // texels inside the texture.
    const auto at = [&](int x, int y) {
        return alpha[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)];
    };
    for (const KoiFish& fish : pond.renderer.planner().fish()) {
        // Pond coordinates from 0 to 1 span the whole texture, so a head at 0.5 lies at texel 320.
        // The search covers 9 by 9 texels, which leaves room for rounding and for the shape of the
        // head.
        const int cx = static_cast<int>(fish.headPos.x * 640), cy = static_cast<int>(fish.headPos.y * 640);
        float most = 0;
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x) most = std::max(most, at(x, y));
        EXPECT_GT(most, 0.5f) << fish.headPos.x << ", " << fish.headPos.y;
    }
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{637, 2}, std::pair{2, 637}, std::pair{637, 637}})
        EXPECT_EQ(at(x, y), 0.0f) << x << ", " << y;

    // The view's corners lie between the deep and the lift colours.
    const KoiStyle style;
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{1279, 0}, std::pair{0, 759}, std::pair{1279, 759}}) {
        const auto p = before.at(x, y);
        const int got[3] = {p.r, p.g, p.b};
        for (std::size_t c = 0; c < 3; ++c) {
            // Either colour may be the brighter one in a given channel, so the bounds are sorted
            // channel by channel. Values of 0.1 and 0.2 would accept 24 to 52.5, with 1.5 levels
            // on each side for rounding.
            const float lo = std::min(style.deepColor[c], style.liftColor[c]) * 255.0f - 1.5f;
            const float hi = std::max(style.deepColor[c], style.liftColor[c]) * 255.0f + 1.5f;
            EXPECT_GE(got[c], lo) << x << ", " << y << " channel " << c;
            EXPECT_LE(got[c], hi) << x << ", " << y << " channel " << c;
        }
    }

    // A full-velocity note raises a ripple; half a second later its ring has travelled 0.08.
    VizFrameInput note = koiFrameAt(10, 1280, 760);
    note.noteOnsets.push_back({0, 60, 1, 1});
    pond.draw(note);
    // The centre is read straight after the note's own frame, as the ring has to be measured from
    // where this ripple began.
    const KoiPoint centre = pond.renderer.planner().ripples().marchPos();
    for (int k = 11; k <= 40; ++k) pond.draw(koiFrameAt(k, 1280, 760));
    const gpu_test::Picture after = pond.picture();
    // Frames 11 to 40 are 30 steps of 1/60 s. If the loop above changes its length, this radius
    // must change with it.
    const float radius = 30.0f / 60.0f * style.rippleSpeed;
    int differing = 0;
    for (int s = 0; s < 16; ++s) {
        // The step is a sixteenth of a full turn, so the 16 samples go once around the ring.
        const float angle = static_cast<float>(s) * 0.3926991f;
        const auto [x, y] =
            pond.pixelOf({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
        // Samples outside the view are skipped but not replaced, so at least 10 of the 16 must be
        // both visible and changed.
        if (x < 0 || y < 0 || x >= 1280 || y >= 760) continue;
        const auto a = before.at(x, y), b = after.at(x, y);
        differing += (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) >= 6 ? 1 : 0;
    }
    EXPECT_GE(differing, 10) << "ring at " << centre.x << ", " << centre.y;
    gpu_test::writePng(after, "koiPond_ripple_1280x760");
}

TEST(KoiPondEndToEnd, ASwipeAcrossAFishStartlesItAndAResetReplaysThePixels) {
    auto dev = device();
    ASSERT_TRUE(dev);
    Pond pond(*dev, 1280, 760);
    // The head is taken from the freshly seeded pond, before any frame. Both runs of the script
    // use this one position, so their touches are identical.
    const KoiPoint head = pond.renderer.planner().fish()[2].headPos;
    const auto script = [&](Pond& p) {
        for (int k = 0; k < 40; ++k) {
            VizFrameInput f = koiFrameAt(k, 1280, 760);
            if (k >= 4 && k < 16) {
                // Left to right through the head of fish 2 (hovering mid-pond), fast.
                const float x = head.x - 0.12f + 0.02f * static_cast<float>(k - 4);
                // Touches are in view coordinates, so the head's y is converted from the pond with
                // 760 / 1280 = 0.59375, while x is used as it is. A step of 0.02 per frame at 60
                // frames a second makes the speed of 1.2. The closing 4 is the generation the fish
                // must remember.
                f.touch = {true, {x, 0.5f + (head.y - 0.5f) / 0.59375f}, {0.02f, 0}, 1.2f, 1, 4};
            }
            p.draw(f);
            // Checked on the last frame of the swipe, while the fish is still in its burst.
            if (k == 15) {
                EXPECT_EQ(p.renderer.planner().fish()[2].swimMode, KoiFish::SwimMode::burst);
                EXPECT_EQ(p.renderer.planner().fish()[2].lastNudgeGeneration, 4u);
            }
        }
        return p.picture();
    };
    const gpu_test::Picture first = script(pond);
    gpu_test::writePng(first, "viz_koiPond_swipe_1280x760");
    pond.renderer.reset(OrvaneKit::VizResetReason::userRequested);
    // The pond has already been through one whole script here, so equal pixels mean that the reset
    // left no trace of it in the picture.
    const gpu_test::Picture second = script(pond);
    EXPECT_TRUE(first.bgra == second.bgra) << "a reset replays the same pond";
}

TEST(KoiPondEndToEnd, EveryResetReasonReseedsThePondAndKeepsBuffersAndTexture) {
    auto dev = device();
    ASSERT_TRUE(dev);
    Pond pond(*dev, 160, 96);
    const auto seeded = pond.renderer.planner().fish();
    const auto texture = pond.renderer.fishTexture();
    const auto buffer = pond.renderer.vertexBuffer(0);
    // The loop runs over the enum's own list of cases, so a reason added to that list is tested
    // without a change here.
    for (const auto reason : OrvaneKit::EnumCases<OrvaneKit::VizResetReason>::values) {
        SCOPED_TRACE(static_cast<int>(reason));
        for (int k = 0; k < 4; ++k) {
            VizFrameInput f = koiFrameAt(k, 160, 96);
            // The note gives the ripples something to record, so that the write index of 0 after
            // the reset says something.
            if (k == 1) f.noteOnsets.push_back({0, 64, 1, 1});
            pond.draw(f);
        }
        // If the fish had not moved, the comparison after the reset would pass without proving
        // anything.
        ASSERT_NE(pond.renderer.planner().fish(), seeded);
        pond.renderer.reset(reason);
        EXPECT_EQ(pond.renderer.planner().fish(), seeded);
        EXPECT_EQ(pond.renderer.planner().ripples().writeIndex(), 0);
        // These compare pointers: a reset has to keep the same objects, not make new ones of equal
        // size.
        EXPECT_EQ(pond.renderer.fishTexture(), texture);
        EXPECT_EQ(pond.renderer.vertexBuffer(0), buffer);
    }
}
