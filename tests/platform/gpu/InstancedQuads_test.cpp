// The particle cloud's way of drawing: soft quads pulled from a grain buffer by instance id and
// blended additively into a BGRA8 frame. The picture is written for people to look at.

#include "GpuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gpu_test;

namespace {

// Lays 48 grains along a spiral, draws them all with one instanced call and checks the pixel at
// each centre. Each Grain is a record that the vertex shader reads straight from a storage buffer,
// so the C++ and GLSL layouts must agree byte for byte. The test fills the records, draws, reads
// the target back and then maps the same positions to pixels to see whether each grain arrived.
struct Grain {
    float pos[2];
    float halfExtent[2];
    float color[4];
    float sharpness;
    // The vec4 gives the shader's struct 16-byte alignment, so std430 rounds its 36 bytes up to a
    // stride of 48. Without this padding every record after the first would be read from the wrong
    // place.
    float pad[3];
};

// The two low bits of the vertex id choose a corner, so ids 0 to 3 give (-1,-1), (1,-1), (-1,1)
// and (1,1), the order a triangle strip needs. Alpha is multiplied into the colour here because
// the blend only adds.
const char* kCloudSource = R"(
struct Grain { vec2 pos; vec2 halfExtent; vec4 color; float sharpness; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer Grains { Grain grains[]; };

// @function grain_v vertex
out vec2 uv;
out vec4 color;
out float sharpness;
void main() {
    Grain g = grains[gl_InstanceID];
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1) * 2.0 - 1.0;
    uv = corner;
    color = g.color;
    sharpness = g.sharpness;
    gl_Position = vec4(g.pos + corner * g.halfExtent, 0.0, 1.0);
}

// @function grain_f fragment
in vec2 uv;
in vec4 color;
in float sharpness;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(uv);
    float glow = clamp(1.0 - r, 0.0, 1.0);
    glow = mix(glow * glow, smoothstep(0.55, 0.45, r), sharpness);
    outColor = vec4(color.rgb * color.a * glow, 1.0);
}
)";

} // namespace

TEST(GpuInstancedQuads, GrainsPulledByInstanceIdLandWhereTheirRecordsSay) {
    auto device = makeDevice();
    ASSERT_TRUE(device);
    constexpr int kWidth = 320, kHeight = 190;
    constexpr int kCount = 48;
    std::vector<Grain> grains(kCount);
    for (int i = 0; i < kCount; ++i) {
        const float t = static_cast<float>(i) / kCount;
        // The angle makes almost two turns while the radius grows from 0.15 towards 0.85, which
        // spreads the grains out.
        const float angle = t * 6.2831853f * 2.0f;
        const float radius = 0.15f + 0.7f * t;
        // The horizontal extent is scaled by height over width, so a quad is square in pixels:
        // about 6.65 pixels from centre to edge both ways.
        grains[i] = {{radius * std::cos(angle), radius * std::sin(angle) * 0.9f},
                     {0.07f * kHeight / kWidth, 0.07f},
                     {0.3f + 0.7f * t, 0.9f - 0.6f * t, 1.0f - t, 0.9f},
                     static_cast<float>(i % 2),
                     {0, 0, 0}};
    }
    auto buffer = device->makeBuffer(grains.data(), grains.size() * sizeof(Grain));
    gpu::RenderPipelineColorAttachment attachment;
    attachment.pixelFormat = gpu::PixelFormat::bgra8Unorm;
    attachment.blendingEnabled = true;
    // With both factors at one, overlapping grains add up and saturate at the channel's maximum.
    attachment.sourceRGBBlendFactor = attachment.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    attachment.destinationRGBBlendFactor = attachment.destinationAlphaBlendFactor = gpu::BlendFactor::one;
    auto pipeline = renderPipeline(*device, kCloudSource, "grain_v", "grain_f", attachment);
    gpu::OffscreenTarget target(*device, kWidth, kHeight);
    ASSERT_TRUE(pipeline && buffer && target.valid());

    auto cb = device->makeCommandBuffer();
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {
        target.texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0.02, 0.02, 0.05, 1}};
    auto* encoder = cb->makeRenderCommandEncoder(pass);
    ASSERT_TRUE(encoder);
    encoder->setRenderPipelineState(pipeline);
    encoder->setVertexBuffer(buffer, 0, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, kCount);
    encoder->endEncoding();
    cb->commit();
    cb->waitUntilCompleted();

    Picture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.bgra = target.readback();
    // The size is checked before any pixel is looked up, since the lookups below rely on a full
    // picture.
    ASSERT_EQ(picture.bgra.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
    writePng(picture, "instanced_grains");

    // Every grain's centre is lit in its own colour's brightest channel; NDC y up is row 0 side.
    for (int i = 0; i < kCount; ++i) {
        // This repeats the viewport mapping: grain 0 at (0.15, 0) falls near x 184, y 95.
        const int x = static_cast<int>((grains[i].pos[0] * 0.5f + 0.5f) * kWidth);
        const int y = static_cast<int>((0.5f - grains[i].pos[1] * 0.5f) * kHeight);
        const Bgra p = picture.at(std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
        // The brightest channel is taken because the hue changes along the spiral: red rises from
        // 0.3 while blue falls from 1.0.
        EXPECT_GT(std::max({p.r, p.g, p.b}), 120) << "grain " << i << " at " << x << "," << y;
    }
    const Bgra corner = picture.at(0, 0);
    // A clear value of 0.02 is stored as 5, so red and green together come to about 10.
    EXPECT_LT(corner.r + corner.g, 20) << "the background stays the clear colour";
}
