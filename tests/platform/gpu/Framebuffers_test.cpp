// Render passes reuse one framebuffer per attachment set instead of making one per pass; the set
// of kept framebuffers stays bounded and forgets a texture when the texture goes.

#include "GpuTestSupport.h"
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gpu_test;

namespace {

// Paints textures with a solid red level and watches how many framebuffers the device keeps while
// doing so. A Painter borrows a device by reference, so the device must outlive it, and its one
// pipeline serves every paint call. paint commits a pass without waiting, so the tests wait on a
// new command buffer before redAt reads the pixels. Reading colours as well as counts shows that a
// reused framebuffer still draws into the right texture and level.
struct Painter {
    gpu::Device& device;
    std::shared_ptr<gpu::RenderPipelineState> pipeline;

    explicit Painter(gpu::Device& d) : device(d) {
        gpu::RenderPipelineColorAttachment attachment;
        attachment.pixelFormat = gpu::PixelFormat::rgba8Unorm;
        pipeline = renderPipeline(device, kPaintSource, "fullscreen_v", "paint_f", attachment);
    }

    // One pass filling the texture's level with a red level of `red` / 255.
    void paint(const std::shared_ptr<gpu::Texture>& texture, int red, int level = 0) {
        auto cb = device.makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        // The old contents need not be loaded because the draw covers the whole level.
        pass.colorAttachments[0] = {texture, level, gpu::LoadAction::dontCare, gpu::StoreAction::store, {}};
        auto* encoder = cb->makeRenderCommandEncoder(pass);
        // A fatal assertion leaves only this method. The calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(encoder);
        // Storing red / 255 in an 8-bit channel rounds back to red, so callers can compare whole
        // numbers from 0 to 255.
        const float colour[4] = {static_cast<float>(red) / 255.0f, 0, 0, 1};
        encoder->setRenderPipelineState(pipeline);
        encoder->setFragmentBytes(colour, sizeof colour, 0);
        encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        cb->commit();
    }
};

// One corner texel stands for the level because paint fills it evenly. The check is non-fatal
// because a fatal one cannot be used in a function that returns a value; a failed read is recorded
// as a failure.
int redAt(gpu::Texture& texture, int level = 0) {
    std::uint8_t rgba[4] = {};
    EXPECT_TRUE(texture.getBytes(rgba, 4, {0, 0, 1, 1}, level));
    return rgba[0];
}

} // namespace

TEST(GpuFramebuffers, OnePerAttachmentSetOverManyPasses) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    Painter painter(*device);
    ASSERT_TRUE(painter.pipeline);
    std::vector<std::shared_ptr<gpu::Texture>> targets;
    for (int i = 0; i < 3; ++i) targets.push_back(makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 8, 8));
    for (int pass = 0; pass < 300; ++pass) {
        // The modulo keeps the level within 8 bits, while neighbouring passes still differ.
        painter.paint(targets[static_cast<std::size_t>(pass % 3)], pass % 250);
        ASSERT_LE(device->framebufferCount(), 3u) << "pass " << pass;
    }
    device->makeCommandBuffer()->waitUntilCompleted();
    EXPECT_EQ(device->framebufferCount(), 3u);
    // Pass 297 is the last one with pass % 3 equal to 0, so the first target ends at 47; the other
    // two end at 48 and 49.
    EXPECT_EQ(redAt(*targets[0]), 297 % 250);
    EXPECT_EQ(redAt(*targets[1]), 298 % 250);
    EXPECT_EQ(redAt(*targets[2]), 299 % 250);

    // Each mip level is a set of its own.
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba8Unorm;
    d.width = d.height = 8;
    d.mipmapped = true;
    d.usage = gpu::TextureUsage::renderTarget | gpu::TextureUsage::shaderRead;
    auto mipmapped = device->makeTexture(d);
    ASSERT_TRUE(mipmapped);
    painter.paint(mipmapped, 40, 0);
    painter.paint(mipmapped, 80, 1);
    painter.paint(mipmapped, 41, 0);
    device->makeCommandBuffer()->waitUntilCompleted();
    // The three earlier sets are still kept and the two mip levels add one each. The second paint
    // of level 0 must find the existing one.
    EXPECT_EQ(device->framebufferCount(), 5u);
    EXPECT_EQ(redAt(*mipmapped, 0), 41);
    EXPECT_EQ(redAt(*mipmapped, 1), 80);
}

TEST(GpuFramebuffers, ATextureTakesItsFramebuffersWithIt) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    Painter painter(*device);
    ASSERT_TRUE(painter.pipeline);
    auto kept = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 8, 8);
    for (int round = 0; round < 20; ++round) {
        // OpenGL may give a deleted texture's name to a new one, so an entry left behind could be
        // mistaken for this round's texture. The red level changes each round to show such a
        // mix-up.
        auto passing = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 8, 8);
        painter.paint(passing, 100 + round);
        painter.paint(kept, round);
        device->makeCommandBuffer()->waitUntilCompleted();
        EXPECT_EQ(redAt(*passing), 100 + round);
        EXPECT_EQ(device->framebufferCount(), 2u);
        passing.reset();
        EXPECT_EQ(device->framebufferCount(), 1u) << "round " << round;
    }
    EXPECT_EQ(redAt(*kept), 19);
}

TEST(GpuFramebuffers, ManySetsStayBoundedAndStillDraw) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    Painter painter(*device);
    ASSERT_TRUE(painter.pipeline);
    std::vector<std::shared_ptr<gpu::Texture>> targets;
    // There are more targets than the limit of 32 checked below, so framebuffers must be dropped
    // and made again while their textures live on.
    for (int i = 0; i < 48; ++i) targets.push_back(makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 4, 4));
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            // The rounds use the separate ranges 0 to 47, 60 to 107 and 120 to 167, so a wrong
            // value tells which round and target it came from.
            painter.paint(targets[i], static_cast<int>(i) + 60 * round);
            ASSERT_LE(device->framebufferCount(), 32u);
        }
    }
    device->makeCommandBuffer()->waitUntilCompleted();
    for (std::size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ(redAt(*targets[i]), static_cast<int>(i) + 120) << i;
    targets.clear();
    // With every target released, no framebuffer may remain.
    EXPECT_EQ(device->framebufferCount(), 0u);
}
