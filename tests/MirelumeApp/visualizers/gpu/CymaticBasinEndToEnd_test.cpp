// The liquid basin on llvmpipe through the real pipeline cache: the second look shares the
// kernels, the finger's press lands under it, and a quality change reseeds a new grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "visualizers/gpu/CymaticBasinRenderer.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

namespace {

using viz_test::device;

// The clock comes from k alone: frame k sits at k / 60 s with a fixed 1/60 s step, so a run
// repeats exactly. No touch or note is set here, and a test that wants one adds it to the returned
// frame. The drawable size has to match the 320x190 target that drawBasinFrame makes.
VizFrameInput basinFrameAt(int k, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {320, 190};
    f.quality = quality;
    return f;
}

// Draws into a target of its own and drops the picture, as these tests look at the field and not
// at the pixels. It waits for the GPU, so the field is finished when heightAt reads it.
void drawBasinFrame(gpu::Device& dev, VizRenderer& renderer, const VizFrameInput& frame) {
    auto target = gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, 320, 190);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto cb = dev.makeCommandBuffer();
    renderer.encode(*cb, pass, frame);
    cb->commit();
    cb->waitUntilCompleted();
}

// The height of the shown field at a grid UV.
float heightAt(gpu::Device& dev, const CymaticBasinRenderer& renderer, float u, float v) {
    // The kernel fetches a single texel without filtering, so the height is one cell's own value.
    // The UV is scaled by the grid and truncated: on a 128x96 grid (0.25, 0.3) becomes cell (32,
    // 28). Both coordinates must stay below 1, or the cell falls outside the texture.
    static const char* source = R"(
layout(KERNEL_TEXTURE(0)) uniform sampler2D field;
layout(std430, KERNEL_BUFFER(0)) writeonly buffer Out { float value; };
layout(std140, KERNEL_BUFFER(1)) uniform At { vec2 uv; };
// @function read_h compute
layout(local_size_x = 1) in;
void main() {
    ivec2 size = textureSize(field, 0);
    value = texelFetch(field, ivec2(uv * vec2(size)), 0).r;
}
)";
    auto pipeline = gpu_test::computePipeline(dev, source, "read_h");
    // A NaN fails the LT and NEAR checks alike, so a kernel that did not build cannot pass for a
    // calm surface.
    if (!pipeline) return std::nanf("");
    auto out = dev.makeBuffer(sizeof(float));
    const float at[2] = {u, v};
    auto cb = dev.makeCommandBuffer();
    auto* encoder = cb->makeComputeCommandEncoder();
    encoder->setComputePipelineState(pipeline);
    encoder->setTexture(renderer.currentField(), 0);
    encoder->setBuffer(out, 0, 0);
    encoder->setBytes(at, sizeof at, 1);
    encoder->dispatchThreadgroups({1, 1, 1}, {1, 1, 1});
    encoder->endEncoding();
    cb->commit();
    // The result may be copied out of the buffer only after the kernel has finished writing it.
    cb->waitUntilCompleted();
    float value = 0;
    std::memcpy(&value, out->contents(), sizeof value);
    return value;
}

} // namespace

TEST(CymaticBasinEndToEnd, TheSecondLookAddsOnlyItsPresentPipeline) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    CymaticBasinRenderer lines(VisualizerSkinID::cymaticBasin, BasinLook::lines, *dev, cache,
                               gpu::PixelFormat::bgra8Unorm);
    // The counts are absolute because the cache starts empty. The second look must leave the three
    // compute pipelines alone and raise the render count from 1 to 2.
    EXPECT_EQ(cache.computeCount(), 3u);
    EXPECT_EQ(cache.renderCount(), 1u);
    CymaticBasinRenderer mercury(VisualizerSkinID::liquidMercury, BasinLook::mercury, *dev, cache,
                                 gpu::PixelFormat::bgra8Unorm);
    EXPECT_EQ(cache.computeCount(), 3u);
    EXPECT_EQ(cache.renderCount(), 2u);
    EXPECT_EQ(mercury.skinID(), VisualizerSkinID::liquidMercury);
}

TEST(CymaticBasinEndToEnd, TheFingerPressesUnderItAndAQualityChangeReseeds) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    CymaticBasinRenderer renderer(VisualizerSkinID::cymaticBasin, BasinLook::lines, *dev, cache,
                                  gpu::PixelFormat::bgra8Unorm);
    // The press comes with the very first frame, so one encode has to start the field and push it
    // down.
    VizFrameInput f = basinFrameAt(0);
    f.touch.active = true;
    f.touch.uv = {0.25f, 0.3f};
    f.touch.strength = 1.0f;
    drawBasinFrame(*dev, renderer, f);
    const float under = heightAt(*dev, renderer, 0.25f, 0.3f);
    EXPECT_LT(under, -0.2f) << "the press pushes the surface down";
    // (0.75, 0.7) is the touch point mirrored through the centre of the basin. It must stay near
    // zero, which shows that the press is local and not a shift of the whole surface.
    EXPECT_LT(under, heightAt(*dev, renderer, 0.75f, 0.7f));
    EXPECT_NEAR(heightAt(*dev, renderer, 0.75f, 0.7f), 0.0f, 0.02f);

    // The size stays the same, so the new grid comes from the quality alone. The seed flag is
    // checked before the next draw, while the seed is still pending.
    renderer.drawableSizeWillChange({320, 190}, VizQuality::low);
    EXPECT_EQ(renderer.planner().grid(), (CoralGrid{128, 96}));
    EXPECT_TRUE(renderer.planner().needsSeed());
    // This frame has no touch, so a dent carried over from the old grid would show at the old
    // press point.
    drawBasinFrame(*dev, renderer, basinFrameAt(1, VizQuality::low));
    EXPECT_NEAR(heightAt(*dev, renderer, 0.25f, 0.3f), 0.0f, 0.02f) << "a new grid starts calm";
}
