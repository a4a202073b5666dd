// The ripple tank and the tidal glass on llvmpipe through the real pipeline cache: a lone centred
// source draws rings symmetric about it, voices and the pointer add rings, and the glass leaves
// the tank's exact colour wherever the masses' field is weak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <exception>

#include "GpuTestSupport.h"
#include "visualizers/gpu/RippleTankRenderer.h"
#include "visualizers/gpu/TidalGlassRenderer.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

std::unique_ptr<gpu::Device> device() {
    setenv("LP_NUM_THREADS", "2", 0);
    return gpu_test::makeDevice();
}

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
    try {
        renderer = std::make_unique<RippleTankRenderer>(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    constexpr int w = 320, h = 190;
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, w, h);
    RippleFramePlan plan;
    plan.u.time = 1.25f;
    plan.u.aspect = static_cast<float>(w) / h;
    plan.u.sourceCount = 1;
    plan.u.speed = 4.2f;
    plan.u.waveColor = {0.40f, 0.92f, 0.82f, 1};
    plan.u.bgColor = {0.015f, 0.06f, 0.09f, 1};
    plan.u.decay = 1.7f;
    plan.u.gain = 1.2f;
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
            const auto a = picture.at(x, y), b = picture.at(w - 1 - x, y), c = picture.at(x, h - 1 - y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                              std::abs(a.r - c.r), std::abs(a.g - c.g), std::abs(a.b - c.b)});
            crests += a.g > 120 ? 1 : 0;
        }
    EXPECT_LE(worst, 2);
    EXPECT_GT(crests, w * h / 50) << "the rings show";
}

TEST(WaterSkinsEndToEnd, ThePointerAddsRingsWhereItIs) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    constexpr int w = 320, h = 190;
    const auto draw = [&](bool pointer) {
        RippleTankRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
        renderer.drawableSizeWillChange({w, h}, VizQuality::high);
        auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, w, h);
        for (int k = 0; k < 20; ++k) {
            VizFrameInput f;
            f.time = k / 30.0;
            f.dt = 1.0f / 30.0f;
            f.drawableSize = {w, h};
            f.voices = {{0, 1u, 48.0f, 0.6f, true}, {1, 1u, 55.0f, 0.6f, true}};
            f.touch.active = pointer;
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
            farCorner += std::abs(quiet.at(w - 1 - x, h - 1 - y).g - playing.at(w - 1 - x, h - 1 - y).g);
        }
    EXPECT_GT(nearPointer, farCorner);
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
    const auto& masses = renderer->planner().masses();
    int weak = 0, exact = 0, glass = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            float field = 0;
            for (int i = 0; i < 8; ++i) {
                const float dx = (u - masses[i].pos[0]) * aspect, dy = v - masses[i].pos[1];
                const float q = masses[i].baseR * masses[i].baseR / std::max(dx * dx + dy * dy, 1e-8f);
                field += q * q;
            }
            const auto p = picture.at(x, y);
            if (field < 0.3f) {
                ++weak;
                exact += (p.r == 51 && p.g == 102 && p.b == 153) ? 1 : 0;
            }
            glass += field > 1.5f && (p.r != 51 || p.g != 102 || p.b != 153) ? 1 : 0;
        }
    EXPECT_GT(weak, 0);
    EXPECT_EQ(exact, weak);
    EXPECT_GT(glass, w * h / 20) << "the blobs show";
}
