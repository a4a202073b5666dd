/*
 * Draws each bubble as a soft round quad. The factory compiles the embedded shader, builds the
 * blending pipeline and allocates the instance buffers, and gives up with null at the first
 * failure, so a renderer it returns is complete. Each frame, encode moves to the next buffer, lets
 * the planner write the instances straight into its memory and draws as many as the planner
 * reports.
 */
#include "visualizers/gpu/CloudVizRenderer.h"

#include <span>

namespace MirelumeApp {

namespace {

// One bubble per instance, four strip vertices per bubble, all pulled from the instance buffer.
constexpr std::string_view kCloudSource = R"(
struct OrvaneGrainInstance { vec2 pos; vec2 halfExtent; vec4 color; float sharpness; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer Instances { OrvaneGrainInstance grains[]; };

// @function orvane_grain_vertex vertex
out vec2 uv;
out vec4 color;
out float sharpness;
void main() {
    OrvaneGrainInstance g = grains[gl_InstanceID];
    vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    uv = c;
    color = g.color;
    sharpness = g.sharpness;
    gl_Position = vec4(g.pos + (2.0 * c - 1.0) * g.halfExtent, 0.0, 1.0);
}

// @function orvane_grain_fragment fragment
in vec2 uv;
in vec4 color;
in float sharpness;
layout(location = 0) out vec4 outColor;
void main() {
    vec2 d = 2.0 * uv - 1.0;
    float r = length(d);
    if (r > 1.0) {
        discard;
    }
    float soft = max(1.0 - r * r, 0.0);
    // The core tightens hard as the bubble sharpens; the faint halo fades out.
    float core = pow(soft, mix(6.0, 28.0, sharpness));
    float halo = soft * soft * mix(0.30, 0.05, sharpness);
    float glow = min(core + halo, 1.0);
    outColor = vec4(color.rgb * glow, color.a * glow);
}
)";

} // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::string_view CloudVizRenderer::shaderSource() { return kCloudSource; }

std::unique_ptr<CloudVizRenderer> CloudVizRenderer::make(gpu::Device& device, gpu::PixelFormat pixelFormat,
                                                         std::uint64_t seed) {
    auto library = device.makeLibrary(kCloudSource);
    if (!library) {
        return nullptr;
    }
    auto vertex = library->makeFunction("orvane_grain_vertex");
    auto fragment = library->makeFunction("orvane_grain_fragment");
    if (!vertex || !fragment) {
        return nullptr;
    }
    gpu::RenderPipelineDescriptor descriptor;
    descriptor.vertexFunction = vertex;
    descriptor.fragmentFunction = fragment;
    descriptor.label = "cloud";
    auto& colour = descriptor.colorAttachments[0];
    colour.pixelFormat = pixelFormat;
    colour.blendingEnabled = true;
    colour.rgbBlendOperation = gpu::BlendOperation::add;
    colour.alphaBlendOperation = gpu::BlendOperation::add;
    // Colour is weighted by the source alpha, while alpha itself takes the source whole: 0.5 drawn
    // over 0.5 gives 0.5 + 0.5 × 0.5 = 0.75.
    colour.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
    colour.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    colour.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    colour.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    auto pipeline = device.makeRenderPipelineState(descriptor);
    if (!pipeline) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<CloudVizRenderer> renderer(new CloudVizRenderer(seed));
    renderer->pipeline_ = std::move(pipeline);
    for (auto& buffer : renderer->instanceBuffers_) {
        buffer = device.makeBuffer(CloudPlanner::bufferBytes, gpu::StorageMode::shared);
        // The planner writes through contents() every frame, so a buffer the CPU cannot reach is
        // as useless as none. Returning here also releases the buffers already made, as the
        // renderer owns them.
        if (!buffer || buffer->contents() == nullptr) {
            return nullptr;
        }
    }
    return renderer;
}

void CloudVizRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                              const VizFrameInput& frame) {
    if (!pipeline_) {
        return;
    }
    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) {
        return;
    }
    // Three buffers in turn: the one written now was last read by the GPU two frames ago.
    instanceBufferIndex_ = (instanceBufferIndex_ + 1) % instanceBuffers_.size();
    // The index is raised before use, so the first frame writes buffer 1, then come 2 and 0. A
    // frame without an encoder returned earlier and does not use up a turn.
    const auto& buffer = instanceBuffers_[instanceBufferIndex_];
    const std::span<std::byte> bytes(static_cast<std::byte*>(buffer->contents()), buffer->length());
    lastInstanceCount_ = planner_.plan(frame, bytes);

    encoder->setRenderPipelineState(pipeline_);
    encoder->setVertexBuffer(buffer, 0, 0);
    // An empty cloud skips the draw but still ends the encoder, so the pass itself takes place.
    if (lastInstanceCount_ > 0) {
        encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4,
                                static_cast<int>(lastInstanceCount_));
    }
    encoder->endEncoding();
}

} // namespace MirelumeApp
