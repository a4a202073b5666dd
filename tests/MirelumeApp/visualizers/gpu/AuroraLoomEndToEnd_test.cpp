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
#include "visualizers/gpu/AuroraLoomRenderer.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

constexpr int kWidth = 320, kHeight = 190;

std::unique_ptr<gpu::Device> device() {
    setenv("LP_NUM_THREADS", "2", 0);
    return gpu_test::makeDevice();
}

std::vector<float> readWake(gpu::Device& dev, const AuroraLoomRenderer& renderer) {
    auto shared = dev.makeBuffer(AuroraLoomPlanner::wakeBytes);
    auto cb = dev.makeCommandBuffer();
    auto* blit = cb->makeBlitCommandEncoder();
    blit->copyBuffer(renderer.currentWake(), 0, shared, 0, AuroraLoomPlanner::wakeBytes);
    blit->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    std::vector<float> wake(256);
    std::memcpy(wake.data(), shared->contents(), AuroraLoomPlanner::wakeBytes);
    return wake;
}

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
    renderer.drawableSizeWillChange({kWidth, kHeight}, VizQuality::high);
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, kWidth, kHeight);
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
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = {kWidth, kHeight};
        if (k < 16) {
            f.touch.active = true;
            f.touch.uv = {0.25f + 0.0125f * static_cast<float>(k), 0.4f};
            f.touch.delta = {0.0125f, 0.0f};
            f.touch.strength = 0.6f;
        }
        draw(f);
    }
    const auto picture = gpu_test::readBgra(*target);
    gpu_test::writePng(picture, "aurora_loom_end_to_end");
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) lit += picture.at(x, y).g > 30 ? 1 : 0;
    EXPECT_GT(lit, kWidth * kHeight / 8) << "the curtain shows";

    const auto wake = readWake(*dev, renderer);
    const float dragged = largest(wake, 64, 116); // x 0.25 to 0.45
    EXPECT_GT(dragged, 0.05f);
    EXPECT_LT(largest(wake, 230, 256), 1e-4f) << "the far end has not moved";
    EXPECT_GT(std::accumulate(wake.begin() + 64, wake.begin() + 116, 0.0f), 0.0f) << "a rightward drag";

    renderer.reset(OrvaneKit::VizResetReason::selected);
    VizFrameInput f;
    f.time = 0.6;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {kWidth, kHeight};
    draw(f);
    EXPECT_EQ(largest(readWake(*dev, renderer), 0, 256), 0.0f);
}
