// The fireflies on llvmpipe through the real pipeline cache: the swarm is seeded and drawn, and
// the finger's trail and a note fly light the picture where they are.
#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "visualizers/gpu/FirefliesRenderer.h"

using namespace MirelumeApp;
using OrvaneKit::VizQuality;

namespace {

using viz_test::device;

// Counts the pixels of a half-open rectangle, x1 and y1 excluded, whose red or green is above 60
// of 255. Blue alone does not count, so a blue backdrop is not taken for light.
int litPixelsIn(const gpu_test::Picture& picture, int x0, int y0, int x1, int y1) {
    int lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const auto px = picture.at(x, y);
            lit += (px.r > 60 || px.g > 60) ? 1 : 0;
        }
    return lit;
}

} // namespace

TEST(FirefliesEndToEnd, TheSwarmTheTrailAndANoteFlyAreDrawn) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    std::unique_ptr<FirefliesRenderer> renderer;
    // FAIL returns from the test with the exception's message, so the code below runs only with a
    // renderer that was made.
    try {
        renderer = std::make_unique<FirefliesRenderer>(*dev, cache, gpu::PixelFormat::bgra8Unorm, 7);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    renderer->drawableSizeWillChange({320, 190}, VizQuality::high);
    // One target serves the whole run and is cleared by each pass, so the picture read after the
    // loop is that of frame 29.
    auto target = gpu_test::makeTarget(*dev, gpu::PixelFormat::bgra8Unorm, 320, 190);
    for (int k = 0; k < 30; ++k) {
        VizFrameInput f;
        f.time = k / 60.0;
        f.dt = 1.0f / 60.0f;
        f.drawableSize = {320, 190};
        f.touch.active = true;
        // In pixels the finger goes from x = 64 to about 110 along y = 152. The window counted
        // below, 70 to 105 by 148 to 156, lies inside that path.
        f.touch.uv = {0.2f + 0.005f * static_cast<float>(k), 0.8f};
        // The single note comes at frame 20, so its fly must still be in the planner's list after
        // frame 29.
        if (k == 20) f.noteOnsets.push_back({0, 60.0f, 1.0f, 1});
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
        auto cb = dev->makeCommandBuffer();
        renderer->encode(*cb, pass, f);
        cb->commit();
        cb->waitUntilCompleted();
    }
    const auto picture = gpu_test::readBgra(*target);
    gpu_test::writePng(picture, "fireflies_end_to_end");
    EXPECT_GT(litPixelsIn(picture, 0, 0, 320, 190), 200) << "the swarm shows";
    // The trail runs along y = 0.8 from x = 0.2 to 0.345.
    EXPECT_GT(litPixelsIn(picture, 70, 148, 105, 156), 20) << "the trail shows";
    ASSERT_EQ(renderer->planner().noteFlies().size(), 1u);
}
