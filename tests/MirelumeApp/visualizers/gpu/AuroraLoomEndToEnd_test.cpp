// The aurora loom on llvmpipe through the real pipeline cache: the fibres are drawn, a horizontal
// drag leaves a displacement on the wake string near where it happened and none at the far end,
// and a reset zeroes the string on the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "visualizers/gpu/AuroraLoomRenderer.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

constexpr int kLoomWidth = 320, kLoomHeight = 190;

using viz_test::device;

// Copies the buffer into one whose contents the CPU can read, and returns it as whole floats. It
// blocks until the GPU has finished, so the values are those left by the work committed before the
// call.
std::vector<float> readFloats(gpu::Device& dev, const std::shared_ptr<gpu::Buffer>& buffer) {
    auto shared = dev.makeBuffer(buffer->length());
    auto cb = dev.makeCommandBuffer();
    auto* blit = cb->makeBlitCommandEncoder();
    blit->copyBuffer(buffer, 0, shared, 0, buffer->length());
    blit->endEncoding();
    cb->commit();
    // The copy has only been submitted at this point; reading the contents before it completes
    // could give old bytes.
    cb->waitUntilCompleted();
    std::vector<float> values(buffer->length() / sizeof(float));
    std::memcpy(values.data(), shared->contents(), values.size() * sizeof(float));
    return values;
}

// Asks the renderer for its buffer at each call instead of keeping a pointer, so a reading after
// another frame follows whichever buffer is current then.
std::vector<float> readWake(gpu::Device& dev, const AuroraLoomRenderer& renderer) {
    return readFloats(dev, renderer.currentWake());
}

// The largest absolute value over from up to but not including to; an empty range gives 0. The
// indexes are not checked, so the caller must keep them within the wake.
float largest(const std::vector<float>& wake, int from, int to) {
    float m = 0;
    for (int i = from; i < to; ++i) m = std::max(m, std::abs(wake[static_cast<std::size_t>(i)]));
    return m;
}

} // namespace

TEST(AuroraLoomEndToEnd, ADragRipplesTheWakeWhereItWasAndAResetZeroesIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    AuroraLoomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({kLoomWidth, kLoomHeight}, VizQuality::high);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, kLoomWidth, kLoomHeight);
    // Waits for each frame before returning, so the frames run strictly one after another and the
    // readbacks below see a finished picture and wake.
    const auto draw = [&](const VizFrameInput& f) {
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
        auto cb = dev->makeCommandBuffer();
        renderer.encode(*cb, pass, f);
        cb->commit();
        cb->waitUntilCompleted();
    };
    // A drag from x 0.25 to 0.45 over 16 frames, then 14 frames without the finger.
    for (int k = 0; k < 30; ++k) {
        // A new input each time, so from frame 16 on the touch is back at its defaults and the
        // finger counts as lifted.
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = {kLoomWidth, kLoomHeight};
        if (k < 16) {
            f.touch.active = true;
            f.touch.uv = {0.25f + 0.0125f * static_cast<float>(k), 0.4f};
            // The delta equals the step between two frames' positions, so place and movement
            // describe the same drag.
            f.touch.delta = {0.0125f, 0.0f};
            f.touch.strength = 0.6f;
        }
        draw(f);
    }
    const auto picture = gpu_test::readBgra(*target);
    gpu_test::writePng(picture, "aurora_loom_end_to_end");
    int lit = 0;
    for (int y = 0; y < kLoomHeight; ++y)
        for (int x = 0; x < kLoomWidth; ++x) lit += picture.at(x, y).g > 30 ? 1 : 0;
    EXPECT_GT(lit, kLoomWidth * kLoomHeight / 8) << "the curtain shows";

    const auto wake = readWake(*dev, renderer);
    // The wake has 256 samples across the width: 0.25 × 256 = 64, and 0.45 × 256 = 115.2, rounded
    // up to the exclusive end 116.
    const float dragged = largest(wake, 64, 116); // x 0.25 to 0.45
    EXPECT_GT(dragged, 0.05f);
    EXPECT_LT(largest(wake, 230, 256), 1e-4f) << "the far end has not moved";
    // The check above takes absolute values and cannot tell left from right; the signed sum can.
    EXPECT_GT(std::accumulate(wake.begin() + 64, wake.begin() + 116, 0.0f), 0.0f) << "a rightward drag";

    renderer.reset(OrvaneKit::VizResetReason::selected);
    // The reset shows only once another frame is encoded. This one has no touch, so nothing pushes
    // the string again before it is read.
    VizFrameInput f;
    f.time = 0.6;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {kLoomWidth, kLoomHeight};
    draw(f);
    // Exactly zero, not merely small, which tells a cleared string from one that is dying away.
    EXPECT_EQ(largest(readWake(*dev, renderer), 0, 256), 0.0f);
}

// What a fibre's vertices share is worked out once per fibre: after a drag, with three heads
// blowing, every fibre's record holds a place within its own slot of the curtain, the sway of this
// frame's wind and time, the gusts summed at that place and the newest wake under it.
TEST(AuroraLoomEndToEnd, EachFibresRecordFollowsItsPlaceTheWindTheGustsAndTheNewestWake) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    AuroraLoomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({kLoomWidth, kLoomHeight}, VizQuality::high);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, kLoomWidth, kLoomHeight);
    const std::vector<float> pans{-0.6f, 0.0f, 0.6f};
    // Declared outside the loop because the checks below need the time of the last frame drawn.
    VizFrameInput f;
    for (int k = 0; k < 20; ++k) {
        // Clears the heads and impulses too; without it every frame would add three more heads to
        // those already there.
        f = {};
        f.time = 3.0 + k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = {kLoomWidth, kLoomHeight};
        for (std::size_t s = 0; s < pans.size(); ++s)
            f.heads.push_back({static_cast<std::int64_t>(s), true, 0.5f, 0.0f, pans[s]});
        OrvaneKit::VizImpulse grain{};
        grain.amplitude = 0.8f;
        f.impulses.push_back(grain);
        // The finger moves from 0.3 to 0.52 over the first 12 frames and is gone for the last 8.
        f.touch.active = k < 12;
        f.touch.uv = {0.3f + 0.02f * static_cast<float>(k), 0.5f};
        f.touch.delta = {0.02f, 0.0f};
        f.touch.strength = 0.5f;
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
        auto cb = dev->makeCommandBuffer();
        renderer.encode(*cb, pass, f);
        cb->commit();
        cb->waitUntilCompleted();
    }
    // No frame is drawn between this reading and that of the fibre table, so both belong to the
    // same last frame and can be compared value by value.
    const std::vector<float> wake = readWake(*dev, renderer);
    ASSERT_GT(largest(wake, 0, 256), 0.01f) << "the drag moved the wake";
    const std::vector<float> table = readFloats(*dev, renderer.fibreTable());
    const auto& style = renderer.planner().style();
    const float time = static_cast<float>(f.time), wind = renderer.planner().windEnv();
    ASSERT_GT(wind, 0.1f);
    // The high count goes with the quality passed to drawableSizeWillChange above.
    const int fibres = style.fibersHigh;
    ASSERT_GE(table.size(), static_cast<std::size_t>(fibres) * 8);
    for (int i = 0; i < fibres; ++i) {
        SCOPED_TRACE(i);
        // Records are eight floats apart; the first seven are checked here.
        const float* r = &table[static_cast<std::size_t>(i) * 8];
        const float x0 = r[0], phase = r[1], top = r[2], len = r[3], sway = r[4], gust = r[5], wk = r[6];
        const float n = static_cast<float>(fibres), fi = static_cast<float>(i);
        // Fibre i owns the slot from i / n to (i + 1) / n and stays within its middle 80%. With
        // 100 fibres, fibre 2 would lie between 0.021 and 0.029.
        EXPECT_GE(x0, (fi + 0.1f) / n - 1e-6f);
        EXPECT_LE(x0, (fi + 0.9f) / n + 1e-6f);
        EXPECT_GE(phase, 0.0f);
        EXPECT_LT(phase, 6.2831854f);
        EXPECT_GE(top, 0.05f - 1e-6f);
        EXPECT_LE(top, 0.09f + 1e-6f);
        // The length's hashed share lies within 0..0.06 once its two waves are taken away.
        const float hashed =
            len - 0.48f - 0.14f * std::sin(x0 * 7.0f + 1.3f) - 0.06f * std::sin(x0 * 17.0f + time * 0.2f);
        EXPECT_GE(hashed, -1e-5f);
        EXPECT_LE(hashed, 0.06f + 1e-5f);
        EXPECT_NEAR(sway, style.swayAmp * (0.3f + wind) * std::sin(time * 0.8f + x0 * 6.0f + phase * 0.08f),
                    1e-5f);
        float expected = 0;
        for (float pan : pans) {
            // A pan of -1 to 1 becomes a place from 0 to 1, so the heads at -0.6, 0 and 0.6 blow
            // at 0.2, 0.5 and 0.8. A fibre right under a head gets the full headGust from it, and
            // one radius away about 37%.
            const float q = (x0 - (0.5f * pan + 0.5f)) / style.headRadius;
            expected += style.headGust * std::exp(-q * q);
        }
        EXPECT_NEAR(gust, expected, 1e-5f + 1e-5f * expected);
        // Compared exactly, since the record must hold a copy of one sample, not a blend: a place
        // of 0.3 gives 76.8 and so sample 76. This holds only if the table is filled from the wake
        // as this frame leaves it.
        EXPECT_EQ(wk, wake[static_cast<std::size_t>(std::clamp(static_cast<int>(x0 * 256.0f), 0, 255))]);
    }
}
