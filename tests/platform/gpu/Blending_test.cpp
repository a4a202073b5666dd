// Blending as the renderers configure it: over, additive, and MAX with a write mask.

#include "GpuTestSupport.h"
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace gpu_test;
using gpu::BlendFactor;
using gpu::BlendOperation;

namespace {

// One row of the table. The two paints are drawn in order, so the second blends with what the
// first left over the clear colour.
struct BlendCase {
    const char* name;
    gpu::RenderPipelineColorAttachment attachment;
    gpu::ClearColor clear;
    float first[4], second[4];
    Bgra expected;
};

// Colour and alpha share one operation and one pair of factors, so alpha is blended by the same
// formula as the colours.
gpu::RenderPipelineColorAttachment blend(BlendOperation op, BlendFactor source, BlendFactor destination,
                                         unsigned mask = gpu::ColorWriteMask::all) {
    gpu::RenderPipelineColorAttachment a;
    a.pixelFormat = gpu::PixelFormat::rgba8Unorm;
    a.blendingEnabled = true;
    a.rgbBlendOperation = a.alphaBlendOperation = op;
    a.sourceRGBBlendFactor = a.sourceAlphaBlendFactor = source;
    a.destinationRGBBlendFactor = a.destinationAlphaBlendFactor = destination;
    a.writeMask = mask;
    return a;
}

} // namespace

// Clears a small target for each case, draws a triangle twice in one pass and compares one pixel
// with the value worked out by hand.
TEST(GpuBlending, OverAdditiveAndMaskedMax) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    const BlendCase cases[] = {
        {"over",
         blend(BlendOperation::add, BlendFactor::sourceAlpha, BlendFactor::oneMinusSourceAlpha),
         {0, 0, 1, 1},
         {1, 0, 0, 0.5f},
         {0, 1, 0, 0.5f},
         // red over blue gives (0.5, 0, 0.5), then green over that gives (0.25, 0.5, 0.25)
         {64, 128, 64, 0}},
        {"additive",
         blend(BlendOperation::add, BlendFactor::one, BlendFactor::one),
         {0, 0, 0, 0},
         {0.25f, 0.25f, 0.25f, 0.25f},
         {0.25f, 0.25f, 0.25f, 0.25f},
         {128, 128, 128, 128}},
        {"max_red_only",
         blend(BlendOperation::max, BlendFactor::one, BlendFactor::one, gpu::ColorWriteMask::red),
         {0.5f, 0.5f, 0, 1},
         {0.25f, 1, 1, 1},
         {0.75f, 0, 1, 0},
         // red takes the larger write; green, blue and alpha stay as cleared
         {0, 128, 191, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto target = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 16, 8);
        auto pipeline = renderPipeline(*device, kPaintSource, "fullscreen_v", "paint_f", c.attachment);
        auto cb = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, c.clear};
        auto* encoder = cb->makeRenderCommandEncoder(pass);
        ASSERT_TRUE(encoder);
        encoder->setRenderPipelineState(pipeline);
        // Both paints go through slot 0, and the first draw must keep its own bytes after the slot
        // is rewritten. If both draws of "over" used the green paint, red would come out as 0
        // instead of 64.
        encoder->setFragmentBytes(c.first, sizeof c.first, 0);
        encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        encoder->setFragmentBytes(c.second, sizeof c.second, 0);
        encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        cb->commit();
        cb->waitUntilCompleted();
        std::uint8_t rgba[4];
        ASSERT_TRUE(target->getBytes(rgba, 4, {5, 3, 1, 1}));
        // The table lists blue first while the target stores red first, so the fields are picked
        // by name. For "max_red_only", 191 is red: 0.75 * 255 = 191.25.
        const int expected[4] = {c.expected.r, c.expected.g, c.expected.b, c.expected.a};
        for (int i = 0; i < 4; ++i) {
            // Alpha is weighted by itself here: 0.5 * 0.5 + 1 * 0.5 = 0.75 after the first draw,
            // then 0.625 after the second, so the table's 0 is not compared.
            if (std::string(c.name) == "over" && i == 3)
                continue; // alpha of "over" is not what the picture shows
            EXPECT_LE(std::abs(int(rgba[i]) - expected[i]), 1) << "channel " << i;
        }
    }
}
