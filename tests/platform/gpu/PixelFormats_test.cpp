// Every pixel format is rendered to and written by a kernel, then read back in its CPU layout.

#include "GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace gpu_test;
using gpu::PixelFormat;

namespace {

// Sends known values through textures and compares the bytes that come back. One shader text
// serves both ways of filling a texture: a fragment function paints it and a kernel stores into
// it, with the kernel's image format replaced through a function constant. half and bytesOf build
// the expected bytes for the 16-bit float formats. The later tests go the other way and upload
// bytes, then either sample them in a shader or read back regions with different offsets and
// strides.
const char* kWriteSource = R"(
#ifndef IMAGE_FORMAT
#define IMAGE_FORMAT rgba8
#endif
layout(std430, FRAGMENT_BUFFER(0)) readonly buffer Paint { vec4 paint; };
// @function fs_v vertex
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
// @function paint_f fragment
layout(location = 0) out vec4 outColor;
void main() { outColor = paint; }
// @function store_k compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, KERNEL_BUFFER(0)) readonly buffer Value { vec4 value; };
layout(KERNEL_TEXTURE(0), IMAGE_FORMAT) uniform writeonly image2D dst;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (all(lessThan(p, imageSize(dst)))) imageStore(dst, p, value);
}
)";

// The exponent moves from a bias of 127 to 15 and the top ten mantissa bits are kept. For 0.25 the
// stored exponent 125 becomes 13, which gives 0x3400. The sign is dropped and nothing is rounded,
// so this suits only non-negative values that a normal half can hold exactly.
std::uint16_t half(float f) {
    // Exact for the values used here (0, 0.25, 0.5, 0.75, 1, 2).
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Zero has a stored exponent of 0, which the shift of bias would turn into a negative number.
    if (f == 0.0f) return 0;
    const int exponent = static_cast<int>((bits >> 23) & 0xff) - 127 + 15;
    return static_cast<std::uint16_t>((exponent << 10) | ((bits >> 13) & 0x3ff));
}

// imageFormat is the GLSL layout qualifier for the kernel's image, and expected must be exactly
// one texel long.
struct FormatCase {
    PixelFormat format;
    const char* imageFormat;
    std::vector<std::uint8_t> expected; // one texel as read back
};

// The low byte goes first, as in the memory of a little-endian machine: 0x3400 becomes 00 34.
std::vector<std::uint8_t> bytesOf(std::initializer_list<std::uint16_t> halves) {
    std::vector<std::uint8_t> out;
    for (auto h : halves) {
        out.push_back(static_cast<std::uint8_t>(h & 0xff));
        out.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    return out;
}

} // namespace

TEST(GpuPixelFormats, EveryFormatRenderedAndWrittenReadsBackInItsLayout) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    // Four different values make a swapped channel visible in the bytes.
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    float r32 = 0.25f;
    std::vector<std::uint8_t> r32Bytes(4);
    std::memcpy(r32Bytes.data(), &r32, 4);
    // An 8-bit channel stores the value times 255, rounded: 63.75 gives 64, 127.5 gives 128 and
    // 191.25 gives 191. BGRA lists blue first, yet its image is declared rgba8 because GLSL has no
    // BGRA qualifier. The alpha-only format expects 64, so it holds the shader's first component
    // and not its alpha of 1.0.
    const FormatCase cases[] = {
        {PixelFormat::bgra8Unorm, "rgba8", {191, 128, 64, 255}},
        {PixelFormat::rgba8Unorm, "rgba8", {64, 128, 191, 255}},
        {PixelFormat::rgba16Float, "rgba16f", bytesOf({half(0.25f), half(0.5f), half(0.75f), half(1.0f)})},
        {PixelFormat::rg16Float, "rg16f", bytesOf({half(0.25f), half(0.5f)})},
        {PixelFormat::r16Float, "r16f", bytesOf({half(0.25f)})},
        {PixelFormat::r32Float, "r32f", r32Bytes},
        {PixelFormat::r8Unorm, "r8", {64}},
        {PixelFormat::a8Unorm, "r8", {64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const std::size_t texel = gpu::bytesPerPixel(c.format);
        // The texel size sets the length of the read buffer, so it has to agree with the expected
        // bytes before anything is compared.
        ASSERT_EQ(texel, c.expected.size());
        gpu::Error error;
        auto library = device->makeLibrary(kWriteSource, &error);
        ASSERT_TRUE(library) << error.message;

        // Rendered.
        auto target = makeTarget(*device, c.format, 20, 12, gpu::TextureUsage::shaderWrite);
        ASSERT_TRUE(target);
        gpu::RenderPipelineDescriptor d;
        d.vertexFunction = library->makeFunction("fs_v");
        d.fragmentFunction = library->makeFunction("paint_f");
        d.colorAttachments[0].pixelFormat = c.format;
        auto render = device->makeRenderPipelineState(d, &error);
        ASSERT_TRUE(render) << error.message;
        auto cb = device->makeCommandBuffer();
        gpu::RenderPassDescriptor pass;
        // Clearing to zero means that a draw which missed the texel cannot give the expected
        // bytes.
        pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 0}};
        auto* encoder = cb->makeRenderCommandEncoder(pass);
        ASSERT_TRUE(encoder);
        encoder->setRenderPipelineState(render);
        encoder->setFragmentBytes(value, sizeof value, 0);
        // Vertex ids 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), one triangle large enough to
        // cover the whole target.
        encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        encoder->endEncoding();
        cb->waitUntilCompleted();
        std::vector<std::uint8_t> got(texel);
        // This is the last texel of the 20x12 target, so it also shows that the draw reached the
        // far corner.
        ASSERT_TRUE(target->getBytes(got.data(), texel, {19, 11, 1, 1}));
        EXPECT_EQ(got, c.expected) << "rendered";

        // Written by a kernel into a fresh texture of the same format.
        auto written = makeTarget(*device, c.format, 20, 12, gpu::TextureUsage::shaderWrite);
        // The constant replaces the default rgba8, so the kernel is compiled again with the
        // qualifier for this format.
        auto store = library->makeFunction("store_k", {{"IMAGE_FORMAT", c.imageFormat}}, &error);
        ASSERT_TRUE(store) << error.message;
        auto kernel = device->makeComputePipelineState(store, &error);
        ASSERT_TRUE(kernel) << error.message;
        auto cb2 = device->makeCommandBuffer();
        auto* compute = cb2->makeComputeCommandEncoder();
        compute->setComputePipelineState(kernel);
        compute->setBytes(value, sizeof value, 0);
        compute->setTexture(written, 0);
        // Two groups of 16x16 cover 32x16 pixels. A single group would stop at x 15 and miss the
        // texel read below, and the shader skips positions outside the image.
        EXPECT_TRUE(compute->dispatchThreadgroups({2, 1, 1}, {16, 16, 1}));
        compute->endEncoding();
        cb2->waitUntilCompleted();
        // The rendered bytes are wiped so that they cannot pass for the kernel's result.
        std::fill(got.begin(), got.end(), 0);
        ASSERT_TRUE(written->getBytes(got.data(), texel, {19, 11, 1, 1}));
        EXPECT_EQ(got, c.expected) << "written";
    }
}

TEST(GpuPixelFormats, AlphaOnlyAtlasUploadSamplesAsAlpha) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    gpu::TextureDescriptor d;
    d.pixelFormat = PixelFormat::a8Unorm;
    d.width = 4;
    d.height = 2;
    auto atlas = device->makeTexture(d);
    ASSERT_TRUE(atlas);
    // The six leading values all differ, so a shifted or swapped texel shows. Rows are four bytes
    // long, matching the stride passed to the upload.
    const std::uint8_t coverage[8] = {0, 51, 102, 153, 204, 255, 0, 0};
    ASSERT_TRUE(atlas->replaceRegion({0, 0, 4, 2}, 0, coverage, 4));
    // The target has the atlas's size and texelFetch takes whole pixel coordinates, so each texel
    // is copied to its own pixel without filtering.
    const char* source = R"(
// @function fs_v vertex
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
// @function atlas_f fragment
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D atlas;
layout(location = 0) out vec4 outColor;
void main() { outColor = texelFetch(atlas, ivec2(gl_FragCoord.xy), 0); }
)";
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = PixelFormat::rgba8Unorm;
    auto pipeline = renderPipeline(*device, source, "fs_v", "atlas_f", attachment);
    auto target = makeTarget(*device, PixelFormat::rgba8Unorm, 4, 2);
    auto cb = device->makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    // Clearing to white makes an undrawn pixel fail, since the colour channels are expected to be
    // zero.
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {1, 1, 1, 1}};
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setFragmentTexture(atlas, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
    cb->waitUntilCompleted();
    std::uint8_t rgba[4 * 8];
    // Four pixels of four bytes make a stride of 16, and two such rows fill the array.
    ASSERT_TRUE(target->getBytes(rgba, 16, {0, 0, 4, 2}));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rgba[i * 4 + 0], 0);
        EXPECT_EQ(rgba[i * 4 + 1], 0);
        EXPECT_EQ(rgba[i * 4 + 2], 0);
        EXPECT_EQ(rgba[i * 4 + 3], coverage[i]) << "texel " << i;
    }
}

// A BGRA texture's bytes come back as they went in, whatever the region: a width that is not a
// multiple of the eight pixels swapped at a time, an offset, a row stride wider than the region.
// Bytes of the caller's rows beyond the region are left alone.
TEST(GpuPixelFormats, BgraRegionsReadBackTheirBytesAndLeaveTheRowPaddingAlone) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    constexpr int width = 29, height = 5;
    auto texture = makeTarget(*device, PixelFormat::bgra8Unorm, width, height);
    std::vector<std::uint8_t> uploaded(static_cast<std::size_t>(width) * height * 4);
    // Since 7 is odd, the pattern runs through all 256 byte values before repeating, so a swapped
    // channel or a shifted pixel reads differently.
    for (std::size_t i = 0; i < uploaded.size(); ++i) uploaded[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_TRUE(texture->replaceRegion({0, 0, width, height}, 0, uploaded.data(), width * 4));
    struct Case {
        gpu::Region region;
        std::size_t paddingPixels;
    };
    // The widths lie around multiples of eight: 1 and 7 are below one group, 8 is exactly one, and
    // 17, 25 and 29 leave 1, 1 and 5 pixels over. The last region ends exactly at the texture's
    // right and bottom edges.
    for (const Case& c : {Case{{0, 0, width, height}, 0}, Case{{0, 0, 1, 1}, 3}, Case{{3, 1, 7, 3}, 2},
                          Case{{2, 0, 8, 2}, 0}, Case{{1, 2, 17, 3}, 5}, Case{{4, 4, 25, 1}, 1}}) {
        SCOPED_TRACE(testing::Message() << c.region.x << "," << c.region.y << " " << c.region.width << "x"
                                        << c.region.height << " +" << c.paddingPixels);
        // A region 7 wide with 2 pixels of padding gets rows of 36 bytes, of which the first 28
        // are pixels.
        const std::size_t rowBytes = (static_cast<std::size_t>(c.region.width) + c.paddingPixels) * 4;
        // The fill value marks bytes that the read must not touch.
        std::vector<std::uint8_t> got(rowBytes * static_cast<std::size_t>(c.region.height), 0xA5);
        ASSERT_TRUE(texture->getBytes(got.data(), rowBytes, c.region));
        for (int y = 0; y < c.region.height; ++y)
            for (std::size_t b = 0; b < rowBytes; ++b) {
                const std::uint8_t value = got[static_cast<std::size_t>(y) * rowBytes + b];
                // Padding is told apart by position and not by value, because the uploaded pattern
                // can contain the fill value too.
                if (b >= static_cast<std::size_t>(c.region.width) * 4) {
                    ASSERT_EQ(value, 0xA5) << "padding of row " << y << " byte " << b;
                    continue;
                }
                // This finds the byte's place in the tightly packed upload. For the region at (3,
                // 1), its first byte comes from (1 * 29 + 3) * 4 = 128.
                const std::size_t source = (static_cast<std::size_t>(c.region.y + y) * width +
                                            static_cast<std::size_t>(c.region.x)) *
                                               4 +
                                           b;
                ASSERT_EQ(value, uploaded[source]) << "row " << y << " byte " << b;
            }
    }
}
