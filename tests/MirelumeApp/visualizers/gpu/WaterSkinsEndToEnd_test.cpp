// The ripple tank, the tidal glass and the tidepool on llvmpipe through the real pipeline cache: a lone
// centred source draws rings symmetric about it, voices and the pointer add rings, and the glass leaves the
// tank's exact colour wherever the masses' field is weak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "visualizers/gpu/RippleTankRenderer.h"
#include "visualizers/gpu/TidalGlassRenderer.h"
#include "visualizers/gpu/TidepoolRenderer.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

using viz_test::device;

// Clears to opaque black on every pass, so nothing from an earlier frame stays in the target. The
// tidepool test builds its own pass because it needs another clear colour.
gpu::RenderPassDescriptor passOn(const std::shared_ptr<gpu::Texture>& target) {
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    return pass;
}

} // namespace

TEST(WaterSkinsEndToEnd, ALoneCentredSourceDrawsRingsSymmetricAboutIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    std::unique_ptr<RippleTankRenderer> renderer;
    // FAIL reports the reason and returns from the test, so the code after this block can use the
    // renderer without checking it.
    try {
        renderer = std::make_unique<RippleTankRenderer>(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    constexpr int w = 320, h = 190;
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, w, h);
    // The plan is filled in by hand and given to encodePlan, so the picture depends on these
    // numbers alone and not on voices or earlier frames.
    RippleFramePlan plan;
    plan.u.time = 1.25f;
    plan.u.aspect = static_cast<float>(w) / h;
    plan.u.sourceCount = 1;
    plan.u.speed = 4.2f;
    plan.u.waveColor = {0.40f, 0.92f, 0.82f, 1};
    plan.u.bgColor = {0.015f, 0.06f, 0.09f, 1};
    plan.u.decay = 1.7f;
    plan.u.gain = 1.2f;
    // The source sits at the exact centre, which is what makes the mirror comparison below valid.
    // sourceCount is 1, so this is the one entry in use.
    plan.sources[0] = {0.5f, 0.5f, 40.0f * 0.6f, 1.0f, 3.6f * 0.6f, 0};
    auto cb = dev->makeCommandBuffer();
    renderer->encodePlan(*cb, passOn(target), plan);
    cb->commit();
    cb->waitUntilCompleted();
    const auto picture = gpu_test::readBgra(*target);
    gpu_test::writePng(picture, "ripple_centred_source");
    int worst = 0, crests = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // b is the pixel mirrored left to right and c the one mirrored top to bottom. Pixel
            // centres pair up exactly about the middle: x = 0 lies at 0.5/320 and its partner 319
            // at 319.5/320.
            const auto a = picture.at(x, y), b = picture.at(w - 1 - x, y), c = picture.at(x, h - 1 - y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                              std::abs(a.r - c.r), std::abs(a.g - c.g), std::abs(a.b - c.b)});
            // Background green is 0.06, about 15 of 255, and wave green is 0.92, about 235, so a
            // value above 120 needs a good share of the wave colour.
            crests += a.g > 120 ? 1 : 0;
        }
    // Allows two levels of 255 for rounding between mirrored pixels.
    EXPECT_LE(worst, 2);
    // A blank picture would be perfectly symmetric too, so at least 1216 of the 60800 pixels must
    // be bright.
    EXPECT_GT(crests, w * h / 50) << "the rings show";
}

TEST(WaterSkinsEndToEnd, ThePointerAddsRingsWhereItIs) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    constexpr int w = 320, h = 190;
    // Each call makes its own renderer, so no rings carry over from the quiet run to the playing
    // one. Only the pipelines in the cache are shared.
    const auto draw = [&](bool pointer) {
        RippleTankRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
        renderer.drawableSizeWillChange({w, h}, VizQuality::high);
        auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, w, h);
        // Twenty frames at 30 a second, the last at about 0.63 seconds, give the rings time to
        // spread.
        for (int k = 0; k < 20; ++k) {
            VizFrameInput f;
            f.time = k / 30.0;
            f.dt = 1.0f / 30.0f;
            f.drawableSize = {w, h};
            // Both runs hold the same two voices, so whatever differs between the pictures comes
            // from the pointer.
            f.voices = {{0, 1u, 48.0f, 0.6f, true}, {1, 1u, 55.0f, 0.6f, true}};
            f.touch.active = pointer;
            // Lands at about pixel (48, 38), inside the 90 by 60 corner that is summed below.
            f.touch.uv = {0.15f, 0.2f};
            auto cb = dev->makeCommandBuffer();
            renderer.encode(*cb, passOn(target), f);
            cb->commit();
            cb->waitUntilCompleted();
        }
        return gpu_test::readBgra(*target);
    };
    const auto quiet = draw(false), playing = draw(true);
    gpu_test::writePng(playing, "ripple_playing");
    // Near the pointer (top left) the pictures differ most; the voices' rings are in both.
    double nearPointer = 0, farCorner = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x) {
            nearPointer += std::abs(quiet.at(x, y).g - playing.at(x, y).g);
            // The same sized box in the opposite corner, reached by mirroring both coordinates.
            farCorner += std::abs(quiet.at(w - 1 - x, h - 1 - y).g - playing.at(w - 1 - x, h - 1 - y).g);
        }
    EXPECT_GT(nearPointer, farCorner);
    // 90 * 60 * 4 is 21600, an average green difference of more than four levels per pixel.
    // Without this floor, two tiny differences could satisfy the comparison above.
    EXPECT_GT(nearPointer, 90.0 * 60 * 4) << "the pointer's rings show";
}

TEST(WaterSkinsEndToEnd, TheGlassLeavesTheTanksExactColourWhereTheFieldIsWeak) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    std::unique_ptr<TidalGlassRenderer> renderer;
    try {
        renderer = std::make_unique<TidalGlassRenderer>(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    constexpr int w = 320, h = 190;
    renderer->drawableSizeWillChange({w, h}, VizQuality::low);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, w, h);
    // No voices, impulses or pointer are set, so the masses keep the base radii that the field
    // below is worked out from.
    for (int k = 0; k < 30; ++k) {
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.quality = VizQuality::low;
        f.drawableSize = {w, h};
        auto cb = dev->makeCommandBuffer();
        renderer->encode(*cb, passOn(target), f);
        cb->commit();
        cb->waitUntilCompleted();
    }
    const auto picture = gpu_test::readBgra(*target);
    gpu_test::writePng(picture, "tidal_glass_low");
    // The field on the CPU from the masses last drawn (no sound: base radii).
    const float aspect = static_cast<float>(w) / h;
    // Read after the last encode, so the positions are those of the picture just read back.
    // Another frame in between would move the masses away from it.
    const auto& masses = renderer->planner().masses();
    int weak = 0, exact = 0, glass = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Half a pixel is added to sample at the pixel's centre, as the rasteriser does.
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            float field = 0;
            for (int i = 0; i < 8; ++i) {
                const float dx = (u - masses[i].pos[0]) * aspect, dy = v - masses[i].pos[1];
                // q is radius squared over distance squared, and the field sums q * q: a lone mass
                // gives 1 at its radius and 1/16 at twice that. The lower bound on the distance
                // avoids dividing by zero at a mass's centre.
                const float q = masses[i].baseR * masses[i].baseR / std::max(dx * dx + dy * dy, 1e-8f);
                field += q * q;
            }
            const auto p = picture.at(x, y);
            // Pixels between 0.3 and 1.5 are left out of both counts, since they lie around the
            // edge of the glass. For a lone mass that band runs from about 0.9 to 1.35 radii.
            if (field < 0.3f) {
                ++weak;
                // No tolerance here: a single level of tint from the glass on open water makes the
                // pixel count as wrong.
                exact += (p.r == 51 && p.g == 102 && p.b == 153) ? 1 : 0;
            }
            glass += field > 1.5f && (p.r != 51 || p.g != 102 || p.b != 153) ? 1 : 0;
        }
    // If no pixel were weak, the equality below would hold as 0 == 0 and prove nothing.
    EXPECT_GT(weak, 0);
    EXPECT_EQ(exact, weak);
    EXPECT_GT(glass, w * h / 20) << "the blobs show";
}

TEST(WaterSkinsEndToEnd, MassesPastTheCountLeaveNoGlassAfterTheQualityDrops) {
    // Sixteen masses drawn at high stay in the buffer when the quality drops to low: only the
    // first eight may show.
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    std::unique_ptr<TidalGlassRenderer> renderer;
    try {
        renderer = std::make_unique<TidalGlassRenderer>(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    constexpr int w = 320, h = 190;
    renderer->drawableSizeWillChange({w, h}, VizQuality::high);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, w, h);
    for (int k = 0; k < 24; ++k) {
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        // Frames 0 to 19 run at high and 20 to 23 at low, all on the same renderer, so the later
        // frames inherit whatever the earlier ones left in its buffers.
        f.quality = k < 20 ? VizQuality::high : VizQuality::low;
        f.drawableSize = {w, h};
        auto cb = dev->makeCommandBuffer();
        renderer->encode(*cb, passOn(target), f);
        cb->commit();
        cb->waitUntilCompleted();
    }
    const auto picture = gpu_test::readBgra(*target);
    const float aspect = static_cast<float>(w) / h;
    const auto& masses = renderer->planner().masses();
    // Takes a range, last excluded, so that the eight masses still in use and the eight left over
    // can be measured apart.
    const auto fieldOf = [&](int first, int last, float u, float v) {
        float field = 0;
        for (int i = first; i < last; ++i) {
            const float dx = (u - masses[i].pos[0]) * aspect, dy = v - masses[i].pos[1];
            const float q = masses[i].baseR * masses[i].baseR / std::max(dx * dx + dy * dy, 1e-8f);
            field += q * q;
        }
        return field;
    };
    int underStale = 0, exact = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            // Keeps only pixels that the live masses leave as open water but that would be well
            // inside glass if the leftover ones still counted. These are the places where a stale
            // mass would show.
            if (fieldOf(0, 8, u, v) >= 0.3f || fieldOf(8, 16, u, v) <= 1.5f) continue;
            ++underStale;
            const auto p = picture.at(x, y);
            exact += (p.r == 51 && p.g == 102 && p.b == 153) ? 1 : 0;
        }
    // At least 608 such pixels are needed, or the exact match below would test next to nothing.
    EXPECT_GT(underStale, w * h / 100) << "the masses left over sit in open water";
    EXPECT_EQ(exact, underStale);
}

TEST(WaterSkinsEndToEnd, TheTidepoolStaysInsideItsTankUnderPushesAndCoversWhereItWasSeeded) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    std::unique_ptr<TidepoolRenderer> renderer;
    try {
        renderer = std::make_unique<TidepoolRenderer>(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    constexpr int w = 160, h = 95; // small: 120 frames of the fluid are what this needs
    renderer->drawableSizeWillChange({w, h}, VizQuality::low);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, w, h);
    // Encodes one frame and waits for it. The fluid's state lives in the renderer and carries over
    // between calls, so k has to be passed in rising order.
    const auto frame = [&](int k, VizQuality quality) {
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.quality = quality;
        f.drawableSize = {w, h};
        for (int i = 0; i < 12; ++i) {
            OrvaneKit::VizImpulse g{};
            g.amplitude = 0.9f;
            // Spreads the twelve impulses across the stereo range, from -1 to 0.98.
            g.pan = -1.0f + 0.18f * static_cast<float>(i);
            f.impulses.push_back(g);
        }
        if (k % 20 == 0) f.noteOnsets = {{0, 40.0f + static_cast<float>(k % 48), 1.0f, 3}};
        // The pointer is down for frames 61 to 89 and slides from x = 0.21 to 0.49. Its delta of
        // 0.01 matches the step per frame. Outside those frames uv runs past this range, but
        // active is false.
        f.touch.active = k > 60 && k < 90;
        f.touch.uv = {0.2f + 0.01f * static_cast<float>(k - 60), 0.5f};
        f.touch.delta = {0.01f, 0.0f};
        f.touch.strength = 1.0f;
        gpu::RenderPassDescriptor pass;
        // An uncommon clear colour, so that any pixel still holding exactly (9, 10, 15) can be
        // taken as one no ball covered.
        pass.colorAttachments[0] = {target,
                                    0,
                                    gpu::LoadAction::clear,
                                    gpu::StoreAction::store,
                                    {9 / 255.0, 10 / 255.0, 15 / 255.0, 1}};
        auto cb = dev->makeCommandBuffer();
        renderer->encode(*cb, pass, f);
        cb->commit();
        cb->waitUntilCompleted();
    };
    frame(0, VizQuality::low);
    EXPECT_EQ(renderer->lastDrawnCount(), 9000u);
    // Seeded over the whole tank at rest: the balls cover it.
    const auto seeded = gpu_test::readBgra(*target);
    int covered = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto p = seeded.at(x, y);
            covered += (p.r != 9 || p.g != 10 || p.b != 15) ? 1 : 0;
        }
    // 95 percent of the 15200 pixels, that is 14440, leaving room for small gaps between balls.
    EXPECT_GE(covered, w * h * 95 / 100);

    for (int k = 1; k <= 120; ++k) frame(k, VizQuality::low);
    gpu_test::writePng(gpu_test::readBgra(*target), "tidepool_pushed");

    // Copy the private particles back and look at every one.
    const auto readBack = [&](std::uint32_t count) {
        auto readable = dev->makeBuffer(TidepoolPlanner::particleBytes, gpu::StorageMode::shared);
        std::vector<float> values;
        if (!readable) return values;
        auto cb = dev->makeCommandBuffer();
        auto* blit = cb->makeBlitCommandEncoder();
        // Each particle is 16 bytes, four floats, which is why count * 4 values are copied out
        // below.
        if (blit == nullptr || !blit->copyBuffer(renderer->particles(), 0, readable, 0, count * 16u))
            return values;
        blit->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        // The contents hold the particles only once the command buffer has completed. They are
        // copied into the vector because the shared buffer goes away when the lambda returns.
        const auto* floats = static_cast<const float*>(readable->contents());
        values.assign(floats, floats + count * 4u);
        return values;
    };
    const std::vector<float> particles = readBack(9000);
    ASSERT_EQ(particles.size(), 9000u * 4u);
    int moving = 0;
    for (std::size_t i = 0; i < 9000; ++i) {
        // Each particle is laid out as x, y, then velocity x and y, with positions in tank units
        // from 0 to 1.
        const float x = particles[i * 4], y = particles[i * 4 + 1];
        const float vx = particles[i * 4 + 2], vy = particles[i * 4 + 3];
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(vx) && std::isfinite(vy)) << i;
        ASSERT_GE(x, 0.0f) << i;
        ASSERT_LE(x, 1.0f) << i;
        ASSERT_GE(y, 0.0f) << i;
        ASSERT_LE(y, 1.0f) << i;
        // Adds the two speed components without a square root, which is enough to tell motion from
        // rest. More than 1000 of the 9000 have to pass, so a fluid frozen inside its tank would
        // not do.
        moving += std::abs(vx) + std::abs(vy) > 1e-4f ? 1 : 0;
    }
    EXPECT_GT(moving, 1000) << "the pushes move the fluid";

    // A higher quality seeds the larger fluid afresh and draws all of it.
    frame(121, VizQuality::high);
    EXPECT_EQ(renderer->lastDrawnCount(), 20000u);
    const std::vector<float> reseeded = readBack(20000);
    ASSERT_EQ(reseeded.size(), 20000u * 4u);
    // A NaN fails both comparisons, so this also catches an x that is not a number.
    for (std::size_t i = 0; i < 20000; ++i)
        ASSERT_TRUE(reseeded[i * 4] >= 0.0f && reseeded[i * 4] <= 1.0f) << i;
}
