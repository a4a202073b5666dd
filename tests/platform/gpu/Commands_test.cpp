// Command buffers and encoders: blits, private buffers, completion, and the encoders the renderers
// must be able to skip.

#include "GpuTestSupport.h"
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

using namespace gpu_test;

namespace {

// Two kernels over the same bindings: double_k reads buffer 0 and writes buffer 1, add_one_k
// updates buffer 1 in place. The test can therefore switch pipelines without binding anything
// again.
const char* kCopySource = R"(
layout(std430, KERNEL_BUFFER(0)) readonly buffer Src { uint src[]; };
layout(std430, KERNEL_BUFFER(1)) buffer Dst { uint dst[]; };
// @function double_k compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
void main() { uint i = gl_GlobalInvocationID.x; dst[i] = src[i] * 2u; }
// @function add_one_k compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
void main() { uint i = gl_GlobalInvocationID.x; dst[i] = dst[i] + 1u; }
)";

} // namespace

// Sends 1 to 128 through two compute passes in a private buffer, then blits the outcome into a
// buffer the CPU can read. Calls that must be refused are mixed in, and the final values show that
// they did not disturb the accepted work.
TEST(GpuCommands, PrivateBuffersBlitsAndSerialDispatchesAgree) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    std::vector<std::uint32_t> input(128);
    std::iota(input.begin(), input.end(), 1u);
    auto shared = device->makeBuffer(input.data(), input.size() * 4);
    auto privateBuffer = device->makeBuffer(input.size() * 4, gpu::StorageMode::privateStorage);
    auto result = device->makeBuffer(input.size() * 4);
    ASSERT_TRUE(shared && privateBuffer && result);
    // Private storage has no CPU pointer, which is why the results need the blit further down.
    EXPECT_EQ(privateBuffer->contents(), nullptr);

    gpu::Error error;
    auto library = device->makeLibrary(kCopySource, &error);
    ASSERT_TRUE(library) << error.message;
    auto doubler = device->makeComputePipelineState(library->makeFunction("double_k"), &error);
    auto adder = device->makeComputePipelineState(library->makeFunction("add_one_k"), &error);
    ASSERT_TRUE(doubler && adder) << error.message;

    auto cb = device->makeCommandBuffer();
    auto* compute = cb->makeComputeCommandEncoder();
    ASSERT_TRUE(compute);
    EXPECT_EQ(cb->makeBlitCommandEncoder(), nullptr) << "a second encoder while one is open";
    compute->setComputePipelineState(doubler);
    compute->setBuffer(shared, 0, 0);
    compute->setBuffer(privateBuffer, 0, 1);
    EXPECT_FALSE(compute->dispatchThreadgroups({2, 1, 1}, {32, 1, 1}))
        << "group size differs from the kernel's";
    // Two groups of 64 cover the 128 elements exactly. The refused dispatch before it must leave
    // the encoder and its bindings usable.
    EXPECT_TRUE(compute->dispatchThreadgroups({2, 1, 1}, {64, 1, 1}));
    // The second pass must see the first one's writes.
    compute->setComputePipelineState(adder);
    // The buffers stay bound across the pipeline change. Without ordering between the two
    // dispatches, the increment could read values that are not doubled yet.
    EXPECT_TRUE(compute->dispatchThreadgroups({2, 1, 1}, {64, 1, 1}));
    compute->endEncoding();
    auto* blit = cb->makeBlitCommandEncoder();
    ASSERT_TRUE(blit);
    EXPECT_TRUE(blit->copyBuffer(privateBuffer, 0, result, 0, input.size() * 4));
    // The fill starts at byte 480 and covers 32 bytes, ending exactly at the buffer's 512. One
    // word more would end at 516, so the next call must be refused.
    EXPECT_TRUE(blit->fillBuffer(result, 4 * 120, 4 * 8, 0xAB));
    EXPECT_FALSE(blit->fillBuffer(result, 4 * 120, 4 * 9, 0)) << "past the end";
    // The length alone fits, but the source offset of 8 pushes the end to byte 520 of 512.
    EXPECT_FALSE(blit->copyBuffer(privateBuffer, 8, result, 0, input.size() * 4)) << "past the end";
    blit->endEncoding();
    bool handled = false;
    // The handler writes to a local by reference, so it has to run before the test returns; the
    // wait below sees to that.
    cb->addCompletedHandler(
        [&](gpu::CommandBuffer& done) { handled = done.status() == gpu::CommandBufferStatus::completed; });
    cb->commit();
    // The status must still read committed here, however fast the GPU was.
    EXPECT_EQ(cb->status(), gpu::CommandBufferStatus::committed);
    cb->waitUntilCompleted();
    EXPECT_TRUE(handled);

    const auto* out = static_cast<const std::uint32_t*>(result->contents());
    // The copied part holds 2n + 1, so 1 becomes 3 and 120 becomes 241. The last eight words hold
    // the fill byte repeated four times.
    for (std::size_t i = 0; i < 120; ++i) ASSERT_EQ(out[i], input[i] * 2 + 1) << i;
    for (std::size_t i = 120; i < 128; ++i) ASSERT_EQ(out[i], 0xABABABABu) << i;
}

// Rewrites one shared buffer through its CPU pointer between frames and checks that each draw sees
// the new colour, with no call that announces the change.
TEST(GpuCommands, SharedBufferWritesBetweenFramesReachTheNextDraw) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto paint = device->makeBuffer(16);
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::rgba8Unorm;
    // Vertex ids 0, 1 and 2 give clip positions (-1, -1), (3, -1) and (-1, 3), one triangle that
    // covers the whole target without a vertex buffer.
    const char* source = R"(
layout(std430, FRAGMENT_BUFFER(2)) readonly buffer Paint { vec4 paint; };
// @function fs_v vertex
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
// @function paint_f fragment
layout(location = 0) out vec4 outColor;
void main() { outColor = paint; }
)";
    auto pipeline = renderPipeline(*device, source, "fs_v", "paint_f", attachment);
    auto target = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 4, 4);
    // Neighbouring values differ, so a draw that reused the previous frame's colour would fail.
    for (float red : {0.0f, 1.0f, 0.5f}) {
        const float colour[4] = {red, 0, 0, 1};
        std::memcpy(paint->contents(), colour, sizeof colour);
        auto cb = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        // The old contents need not be loaded, because the triangle overwrites every pixel.
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::dontCare, gpu::StoreAction::store, {}};
        auto* encoder = cb->makeRenderCommandEncoder(pass);
        encoder->setRenderPipelineState(pipeline);
        encoder->setFragmentBuffer(paint, 0, 2);
        encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        // No commit comes first, so the wait has to submit the work itself. It also ends the GPU's
        // reading of the paint buffer before the next round overwrites it.
        cb->waitUntilCompleted();
        std::uint8_t rgba[4];
        ASSERT_TRUE(target->getBytes(rgba, 4, {3, 3, 1, 1}));
        EXPECT_NEAR(rgba[0], red * 255.0f, 1.0f);
    }
}

// Asks one command buffer for passes it must refuse, then for a valid one, which shows that a
// refusal leaves the buffer usable.
TEST(GpuCommands, RenderPassesThatCannotBeMadeReturnNone) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    auto cb = device->makeCommandBuffer();
    gpu::RenderPassDescriptor empty;
    EXPECT_EQ(cb->makeRenderCommandEncoder(empty), nullptr) << "no attachment";

    // The usage keeps its default, which does not include rendering, so the texture cannot serve
    // as an attachment.
    gpu::TextureDescriptor readOnly;
    readOnly.width = readOnly.height = 4;
    gpu::RenderPassDescriptor notTarget;
    notTarget.colorAttachments[0].texture = device->makeTexture(readOnly);
    EXPECT_EQ(cb->makeRenderCommandEncoder(notTarget), nullptr) << "texture is not a render target";

    gpu::RenderPassDescriptor mismatched;
    mismatched.colorAttachments[0].texture = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 4, 4);
    mismatched.colorAttachments[1].texture = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 8, 4);
    EXPECT_EQ(cb->makeRenderCommandEncoder(mismatched), nullptr) << "attachments of different sizes";

    // Keeps just the first attachment of the refused pair, which is valid on its own.
    auto* encoder =
        cb->makeRenderCommandEncoder(gpu::RenderPassDescriptor{{{{mismatched.colorAttachments[0]}}}});
    ASSERT_TRUE(encoder);
    // A draw without a pipeline reports false, and the encoder can still be ended normally.
    EXPECT_FALSE(encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3)) << "no pipeline";
    encoder->endEncoding();
    cb->commit();
    EXPECT_EQ(cb->makeComputeCommandEncoder(), nullptr) << "after commit";
}

// Copies a half white, half black texture, builds its smaller levels on the GPU and samples its
// left edge, where the two address modes give different results.
TEST(GpuCommands, TextureCopiesMipmapsAndRepeatingLinearSamplers) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba8Unorm;
    d.width = 4;
    d.height = 4;
    d.mipmapped = true;
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
    auto source = device->makeTexture(d);
    auto copy = device->makeTexture(d);
    ASSERT_TRUE(source && copy);
    // Left half white, right half black.
    std::vector<std::uint8_t> texels(4 * 4 * 4, 0);
    // Each texel is four bytes, so this sets all channels of columns 0 and 1 to 255 and leaves
    // columns 2 and 3 at zero.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) std::fill_n(&texels[static_cast<std::size_t>((y * 4 + x) * 4)], 4, 255);
    ASSERT_TRUE(source->replaceRegion({0, 0, 4, 4}, 0, texels.data(), 16));

    auto cb = device->makeCommandBuffer();
    auto* blit = cb->makeBlitCommandEncoder();
    EXPECT_TRUE(blit->copyTexture(source, {0, 0}, {4, 4, 1}, copy, {0, 0}));
    // Columns 1 to 4 are asked for, but the last one is 3.
    EXPECT_FALSE(blit->copyTexture(source, {1, 0}, {4, 4, 1}, copy, {0, 0})) << "outside the source";
    // The copy filled level 0 only, so the smaller levels must be made after it, in this order
    // within the encoder.
    EXPECT_TRUE(blit->generateMipmaps(copy));
    blit->endEncoding();
    cb->waitUntilCompleted();
    std::uint8_t level2[4];
    ASSERT_TRUE(copy->getBytes(level2, 4, {0, 0, 1, 1}, 2));
    // Levels measure 4, 2 and 1 texels across, so level 2 is the single texel with the mean of 255
    // and 0, about 127.5.
    EXPECT_NEAR(level2[0], 128, 2) << "the 1x1 mip averages both halves";

    // Sampling at u = 0 with a repeating linear sampler blends the first and the last column.
    const char* shaders = R"(
// @function fs_v vertex
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
// @function edge_f fragment
layout(FRAGMENT_TEXTURE(1)) uniform sampler2D image;
layout(location = 0) out vec4 outColor;
void main() { outColor = textureLod(image, vec2(0.0, 0.5), 0.0); }
)";
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::rgba8Unorm;
    auto pipeline = renderPipeline(*device, shaders, "fs_v", "edge_f", attachment);
    // With u = 0 the sample lies halfway between column 0 and its left neighbour. Clamping makes
    // that neighbour column 0 again, giving 255; repeating makes it the black column 3, giving
    // about 128.
    for (auto mode : {gpu::SamplerAddressMode::clampToEdge, gpu::SamplerAddressMode::repeat}) {
        gpu::SamplerDescriptor s;
        s.minFilter = s.magFilter = gpu::SamplerFilter::linear;
        s.sAddressMode = s.tAddressMode = mode;
        auto sampler = device->makeSamplerState(s);
        auto target = makeTarget(*device, gpu::PixelFormat::rgba8Unorm, 2, 2);
        auto draw = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {}};
        auto* encoder = draw->makeRenderCommandEncoder(pass);
        encoder->setRenderPipelineState(pipeline);
        encoder->setFragmentTexture(copy, 1);
        // The texture and its sampler are set at the same index, the one the shader's combined
        // sampler2D names.
        encoder->setFragmentSamplerState(sampler, 1);
        encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        draw->waitUntilCompleted();
        std::uint8_t rgba[4];
        ASSERT_TRUE(target->getBytes(rgba, 4, {0, 0, 1, 1}));
        EXPECT_NEAR(rgba[0], mode == gpu::SamplerAddressMode::repeat ? 128 : 255, 2);
    }
}
