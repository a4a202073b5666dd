// Row 0 is the top everywhere: render, compute, upload, scissor and readback agree, so no renderer
// flips anything. Each mark must land in the top rows of its readback and nowhere else.

#include "GpuTestSupport.h"
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <functional>

using namespace gpu_test;

namespace {

// Width and height differ so that swapped axes would show, and no mark is taller than half the
// target, so a vertical flip moves it to rows it did not cover: rows 0 to 7 would become rows 16
// to 23. computeRowsMark dispatches a fixed number of groups, which must still cover these sizes
// if they grow.
constexpr int kYAxisWidth = 32;
constexpr int kYAxisHeight = 24;

// fetch_v needs no vertex buffer: vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one
// triangle that covers the whole target. fetch_f takes red from the sample and green from the
// texel fetch, so a row where only one path is flipped comes out pure red or pure green instead of
// yellow.
const char* kMarkSource = R"(
// @function rows_k compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(KERNEL_TEXTURE(0), rgba8) uniform writeonly image2D dst;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= imageSize(dst).x || p.y >= imageSize(dst).y) return;
    imageStore(dst, p, p.y < 8 ? vec4(0.0, 0.0, 1.0, 1.0) : vec4(0.0, 0.0, 0.0, 1.0));
}

// @function fetch_v vertex
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}

// @function fetch_f fragment
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D image;
layout(location = 0) out vec4 outColor;
void main() {
    // Both paths must agree: a texel fetch by fragment coordinate and a sample at v = y / height.
    vec4 fetched = texelFetch(image, ivec2(gl_FragCoord.xy), 0);
    vec4 sampled = texture(image, gl_FragCoord.xy / vec2(textureSize(image, 0)));
    outColor = vec4(sampled.r, fetched.g, 0.0, 1.0);
}
)";

struct Fixture {
    std::unique_ptr<gpu::Device> device = makeDevice();
};

// corners_v reads two floats per vertex id, so the twelve floats and the draw count of 6 must
// change together. x from -1 to 0 becomes columns 0 to 15, and y from 0 to 1 becomes rows 0 to 11.
// paint_f turns back faces magenta, whose green is 0, so reversed winding also fails against the
// white mark.
Picture renderQuadrantMark(gpu::Device& device) {
    auto target = makeTarget(device, gpu::PixelFormat::bgra8Unorm, kYAxisWidth, kYAxisHeight);
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::bgra8Unorm;
    auto pipeline = renderPipeline(device, kPaintSource, "corners_v", "paint_f", attachment);
    // The NDC top-left quadrant as two counter-clockwise triangles.
    const float corners[] = {-1, 0, 0, 0, -1, 1, 0, 0, 0, 1, -1, 1};
    auto buffer = device.makeBuffer(corners, sizeof corners);
    const float white[] = {1, 1, 1, 1};
    auto cb = device.makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    EXPECT_TRUE(encoder);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBuffer(buffer, 0, 0);
    encoder->setFragmentBytes(white, sizeof white, 0);
    EXPECT_TRUE(encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 6));
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    return readBgra(*target);
}

Picture computeRowsMark(gpu::Device& device) {
    auto target = makeTarget(device, gpu::PixelFormat::bgra8Unorm, kYAxisWidth, kYAxisHeight,
                             gpu::TextureUsage::shaderWrite);
    auto pipeline = computePipeline(device, kMarkSource, "rows_k");
    auto cb = device.makeCommandBuffer();
    auto* encoder = cb->makeComputeCommandEncoder();
    encoder->setComputePipelineState(pipeline);
    encoder->setTexture(target, 0);
    // Two groups of 16 each way give 32 x 32 invocations, which cover the 32 x 24 target; the
    // bounds test in rows_k drops rows 24 to 31. The kernel writes black below its mark, so this
    // target needs no clear.
    EXPECT_TRUE(encoder->dispatchThreadgroups({2, 2, 1}, {16, 16, 1}));
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    return readBgra(*target);
}

Picture uploadedRowMark(gpu::Device& device) {
    // Row 0 of the upload is green, so is the red of a sample at v = 0; the rest is black.
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba8Unorm;
    d.width = kYAxisWidth;
    d.height = kYAxisHeight;
    auto image = device.makeTexture(d);
    std::vector<std::uint8_t> texels(kYAxisWidth * kYAxisHeight * 4, 0);
    // Row 0 is the first 32 x 4 = 128 bytes of the packed upload, so indexing by x alone marks
    // that row only. Fragment centres lie at y + 0.5, so row 0 samples at v = 0.5 / 24, the middle
    // of its texel, where row 1 cannot blend in.
    for (int x = 0; x < kYAxisWidth; ++x) {
        texels[x * 4 + 0] = 255;
        texels[x * 4 + 1] = 255;
    }
    EXPECT_TRUE(image->replaceRegion({0, 0, kYAxisWidth, kYAxisHeight}, 0, texels.data(), kYAxisWidth * 4));
    auto target = makeTarget(device, gpu::PixelFormat::bgra8Unorm, kYAxisWidth, kYAxisHeight);
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::bgra8Unorm;
    auto pipeline = renderPipeline(device, kMarkSource, "fetch_v", "fetch_f", attachment);
    auto cb = device.makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    encoder->setFragmentTexture(image, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    return readBgra(*target);
}

Picture scissoredMark(gpu::Device& device) {
    auto target = makeTarget(device, gpu::PixelFormat::bgra8Unorm, kYAxisWidth, kYAxisHeight);
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::bgra8Unorm;
    auto pipeline = renderPipeline(device, kPaintSource, "fullscreen_v", "paint_f", attachment);
    const float red[] = {1, 0, 0, 1};
    auto cb = device.makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 1}};
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    encoder->setRenderPipelineState(pipeline);
    // The triangle covers the full target, so this rectangle alone limits the mark to 8 x 4
    // pixels. It has to be set before the draw; the black around it comes from the pass's clear.
    encoder->setScissorRect({0, 0, 8, 4});
    encoder->setFragmentBytes(red, sizeof red, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();
    return readBgra(*target);
}

struct MarkCase {
    const char* name;
    std::function<Picture(gpu::Device&)> draw;
    int markWidth, markHeight; // the mark covers [0, w) x [0, h) and nothing else
    Bgra mark;
};

// Alpha is left out, so whatever a driver leaves there never counts as a wrong pixel.
bool same(Bgra a, Bgra b) { return a.b == b.b && a.g == b.g && a.r == b.r; }

} // namespace

TEST(GpuYAxis, EveryMarkLandsInTheTopRowsOnly) {
    Fixture f;
    ASSERT_TRUE(f.device);
    const Bgra black{0, 0, 0, 255};
    const MarkCase cases[] = {
        {"render_quadrant", renderQuadrantMark, kYAxisWidth / 2, kYAxisHeight / 2, {255, 255, 255, 255}},
        {"compute_rows", computeRowsMark, kYAxisWidth, 8, {255, 0, 0, 255}},
        {"uploaded_row", uploadedRowMark, kYAxisWidth, 1, {0, 255, 255, 255}},
        {"scissor", scissoredMark, 8, 4, {0, 0, 255, 255}},
    };
    Picture sheet;
    // Two by two cells with a one-pixel grey line between them: 65 x 49 pixels.
    sheet.width = kYAxisWidth * 2 + 1;
    sheet.height = kYAxisHeight * 2 + 1;
    sheet.bgra.assign(static_cast<std::size_t>(sheet.width * sheet.height * 4), 128);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = c.draw(*f.device);
        // Fatal, because the row copies further down take kYAxisWidth pixels from each row of the
        // picture.
        ASSERT_EQ(p.width, kYAxisWidth);
        int wrong = 0;
        for (int y = 0; y < kYAxisHeight; ++y)
            for (int x = 0; x < kYAxisWidth; ++x) {
                const bool inMark = x < c.markWidth && y < c.markHeight;
                // A flipped render_quadrant would count 16 x 12 = 192 missing pixels and 192 stray
                // ones, 384 in total.
                if (!same(p.at(x, y), inMark ? c.mark : black)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "top-left " << int(p.at(0, 0).r) << "," << int(p.at(0, 0).g) << ","
                            << int(p.at(0, 0).b) << " bottom-left " << int(p.at(0, kYAxisHeight - 1).r) << ","
                            << int(p.at(0, kYAxisHeight - 1).g) << "," << int(p.at(0, kYAxisHeight - 1).b);
        // Reached after a failed pixel check too, since EXPECT_EQ lets the test go on, so a wrong
        // picture can still be looked at.
        writePng(p, std::string("yaxis_") + c.name);
        // Index 3 lands at ox = 33, oy = 25 and ends at column 64, row 48, the last pixel of the
        // sheet.
        const int ox = (index % 2) * (kYAxisWidth + 1), oy = (index / 2) * (kYAxisHeight + 1);
        for (int y = 0; y < kYAxisHeight; ++y)
            std::copy_n(&p.bgra[static_cast<std::size_t>(y * kYAxisWidth * 4)], kYAxisWidth * 4,
                        &sheet.bgra[static_cast<std::size_t>(((oy + y) * sheet.width + ox) * 4)]);
        ++index;
    }
    writePng(sheet, "yaxis_sheet");
}
