// The coral skin on llvmpipe through the real factory and pipeline cache: a missing kernel is
// named, the finger's inject lands under it, a reset reseeds the field, and a quality change
// carries the field over to the new grid instead of reseeding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GpuTestSupport.h"
#include "VizGpuDevice.h"
#include "gpu/DefaultLibrary.h"
#include "visualizers/VizError.h"
#include "visualizers/gpu/CoralBloomRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

using namespace MirelumeApp;
using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

namespace {

using viz_test::device;

// The time follows from k, so callers count on from one call to the next to keep the clock moving
// forward.
VizFrameInput coralFrameAt(int k, VizQuality quality = VizQuality::high) {
    VizFrameInput f;
    f.time = k / 60.0;
    f.dt = 1.0f / 60.0f;
    f.drawableSize = {320, 190};
    f.quality = quality;
    return f;
}

// Draws one frame into a fresh target and waits for it.
void drawCoralFrame(gpu::Device& dev, VizRenderer& renderer, const VizFrameInput& frame) {
    // A new target loses nothing between frames, because the field lives in the renderer's own
    // textures.
    auto target = gpu_test::makeTarget(dev, gpu::PixelFormat::bgra8Unorm, 320, 190);
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
    auto cb = dev.makeCommandBuffer();
    renderer.encode(*cb, pass, frame);
    cb->commit();
    cb->waitUntilCompleted();
}

// The second chemical of the shown field at a grid UV, read back through a small copy kernel.
float chemicalAt(gpu::Device& dev, const CoralBloomRenderer& renderer, float u, float v) {
    // Fetches a single texel without filtering. The UV is scaled by the field's size and
    // truncated, so on a grid 192 wide 0.25 reads column 48. Both coordinates must stay below 1,
    // or the fetch falls outside the texture. The slots match the calls below: the field at
    // texture 0, the result at buffer 0 and the UV at buffer 1.
    static const char* source = R"(
layout(KERNEL_TEXTURE(0)) uniform sampler2D field;
layout(std430, KERNEL_BUFFER(0)) writeonly buffer Out { float value; };
layout(std140, KERNEL_BUFFER(1)) uniform At { vec2 uv; };
// @function read_v compute
layout(local_size_x = 1) in;
void main() {
    ivec2 size = textureSize(field, 0);
    value = texelFetch(field, ivec2(uv * vec2(size)), 0).g;
}
)";
    auto pipeline = gpu_test::computePipeline(dev, source, "read_v");
    // Below any limit the tests ask a value to exceed, so a kernel that does not build fails those
    // checks.
    if (!pipeline) return -1;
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
    // The result is in the buffer only once the GPU is done.
    cb->waitUntilCompleted();
    float value = 0;
    std::memcpy(&value, out->contents(), sizeof value);
    return value;
}

} // namespace

TEST(CoralBloomEndToEnd, AMissingKernelIsNamed) {
    auto dev = device();
    ASSERT_TRUE(dev);
    std::string source(gpu::defaultLibrarySource());
    // The search includes the word compute so that a longer name starting with coral_step cannot
    // match. Only the part before it is replaced, leaving a valid kernel under another name and
    // none called coral_step.
    const auto at = source.find("// @function coral_step compute");
    // Stops here if the marker has changed, since replacing at npos would throw.
    ASSERT_NE(at, std::string::npos);
    source.replace(at, std::strlen("// @function coral_step"), "// @function coral_stepx");
    VizPipelineCache cache(*dev, dev->makeLibrary(source));
    try {
        CoralBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
        ADD_FAILURE() << "a missing kernel must throw";
    } catch (const VizError& error) {
        EXPECT_EQ(error.description(), "Metal function not found: coral_step");
    }
    // The constructor throws, but the factory must turn the same failure into a null pointer. It
    // gets the same cache, so it meets the same missing kernel.
    EXPECT_EQ(
        VizRendererFactory::make(VisualizerSkinID::coralBloom, *dev, cache, gpu::PixelFormat::bgra8Unorm, 7),
        nullptr);
}

TEST(CoralBloomEndToEnd, TheFingerFeedsTheFieldUnderIt) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    CoralBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({320, 190}, VizQuality::high);
    for (int k = 0; k < 3; ++k) {
        VizFrameInput f = coralFrameAt(k);
        f.touch.active = true;
        f.touch.uv = {0.25f, 0.3f};
        f.touch.strength = 1.0f;
        drawCoralFrame(*dev, renderer, f);
    }
    EXPECT_GT(chemicalAt(*dev, renderer, 0.25f, 0.3f), 0.3f);
    EXPECT_LT(chemicalAt(*dev, renderer, 0.75f, 0.7f), chemicalAt(*dev, renderer, 0.25f, 0.3f));
    // This point is 0.05 away from the finger in each direction, 16 by 9.5 pixels of the picture,
    // and is already outside the mark.
    EXPECT_LT(chemicalAt(*dev, renderer, 0.30f, 0.25f), 0.3f) << "the disc is small";
}

TEST(CoralBloomEndToEnd, ResetReseedsAndAQualityChangeCarriesTheFieldOver) {
    auto dev = device();
    ASSERT_TRUE(dev);
    VizPipelineCache cache(*dev, VizMetalLibrary::make(*dev));
    CoralBloomRenderer renderer(*dev, cache, gpu::PixelFormat::bgra8Unorm);
    renderer.drawableSizeWillChange({320, 190}, VizQuality::high);
    VizFrameInput touched = coralFrameAt(0);
    touched.touch.active = true;
    touched.touch.uv = {0.6f, 0.6f};
    touched.touch.strength = 1.0f;
    drawCoralFrame(*dev, renderer, touched);
    // An assertion, because both halves below depend on the mark: without it, nothing could be
    // carried over or forgotten.
    ASSERT_GT(chemicalAt(*dev, renderer, 0.6f, 0.6f), 0.3f);

    // A lower quality makes a smaller pair; the finger's mark comes along.
    renderer.drawableSizeWillChange({320, 190}, VizQuality::low);
    // The grid keeps the picture's proportions: 192 × 190 / 320 = 114.
    EXPECT_EQ(renderer.planner().grid(), (CoralGrid{192, 114}));
    // The size change only notes that the field has to be carried over; the next encoded frame
    // does the work, so one must be drawn before the field is read.
    EXPECT_TRUE(renderer.planner().resamplePending());
    drawCoralFrame(*dev, renderer, coralFrameAt(1, VizQuality::low));
    // A lower limit than before the change, leaving room for what the resampling and a frame
    // without the finger take from the mark.
    EXPECT_GT(chemicalAt(*dev, renderer, 0.6f, 0.6f), 0.2f);

    renderer.reset(OrvaneKit::VizResetReason::selected);
    // Drawn without a touch, so any mark found afterwards could only have survived the reset.
    drawCoralFrame(*dev, renderer, coralFrameAt(2, VizQuality::low));
    EXPECT_LT(chemicalAt(*dev, renderer, 0.6f, 0.6f), 0.05f) << "the reseeded field forgot the mark";
    // The reset renews the contents but keeps the low-quality grid.
    EXPECT_EQ(renderer.planner().grid(), (CoralGrid{192, 114}));
}
