/*
 * Executes the plan that SignalFlowPlanner makes for each frame. Construction uploads the caption
 * atlas, hands its image to the planner and builds three pipelines, stored under the planner's own
 * pipeline names. On each encode the planner returns buffer contents and passes; the bytes are
 * copied into named buffers first, then the draws are replayed, looking up pipelines and buffers
 * by name. A draw whose pipeline, buffer or atlas texture is absent is skipped and the rest of the
 * pass goes on.
 */
#include "visualizers/gpu/SignalFlowRenderer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace MirelumeApp {

namespace {

// The captions' atlas, uploaded; the image is kept for the planner only when the texture exists.
std::optional<SignalFlowAtlasImage> uploadAtlas(gpu::Device& device, std::shared_ptr<gpu::Texture>& texture) {
    // Texture and image succeed or fail together: each failing path returns no image and leaves
    // the texture null, so the planner never holds an atlas that encode cannot bind.
    auto image = SignalFlowLabelAtlas::buildDefault();
    if (!image) return std::nullopt;
    gpu::TextureDescriptor descriptor;
    descriptor.pixelFormat = gpu::PixelFormat::a8Unorm;
    descriptor.width = SignalFlowAtlasImage::width;
    descriptor.height = image->height;
    descriptor.usage = gpu::TextureUsage::shaderRead;
    texture = device.makeTexture(descriptor);
    // The atlas has one byte per pixel, so the row stride in bytes equals the width.
    if (!texture || !texture->replaceRegion({0, 0, SignalFlowAtlasImage::width, image->height}, 0,
                                            image->coverage.data(), SignalFlowAtlasImage::width)) {
        texture.reset();
        return std::nullopt;
    }
    return image;
}

gpu::PrimitiveType flowPrimitiveOf(VizPlanPrimitive p) {
    switch (p) {
        case VizPlanPrimitive::point:
            return gpu::PrimitiveType::point;
        case VizPlanPrimitive::line:
            return gpu::PrimitiveType::line;
        case VizPlanPrimitive::lineStrip:
            return gpu::PrimitiveType::lineStrip;
        case VizPlanPrimitive::triangle:
            return gpu::PrimitiveType::triangle;
        case VizPlanPrimitive::triangleStrip:
            return gpu::PrimitiveType::triangleStrip;
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can still warn when a new primitive is added and not mapped here.
    return gpu::PrimitiveType::triangle;
}

} // namespace

// The initialiser of planner_ also fills atlasTexture_. That works because the class declares
// atlasTexture_ before planner_, so the pointer is already constructed when uploadAtlas assigns
// it. Moving planner_ above it would make the upload write into a member whose lifetime has not
// begun.
SignalFlowRenderer::SignalFlowRenderer(gpu::Device& device, VizPipelineCache& cache,
                                       gpu::PixelFormat pixelFormat)
    : device_(device), planner_(uploadAtlas(device, atlasTexture_)) {
    // Additive light: overlapping glows add up.
    const auto additive = [pixelFormat](gpu::RenderPipelineDescriptor& d) {
        auto& colour = d.colorAttachments[0];
        colour.pixelFormat = pixelFormat;
        colour.blendingEnabled = true;
        colour.rgbBlendOperation = gpu::BlendOperation::add;
        colour.alphaBlendOperation = gpu::BlendOperation::add;
        // Colour is scaled by its own alpha and added to what is there: source 0.5 at alpha 0.4
        // over 0.3 gives 0.5 * 0.4 + 0.3 = 0.5. Alpha is added unscaled, here 0.4 plus the alpha
        // already in the target.
        colour.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
        colour.sourceAlphaBlendFactor = gpu::BlendFactor::one;
        colour.destinationRGBBlendFactor = gpu::BlendFactor::one;
        colour.destinationAlphaBlendFactor = gpu::BlendFactor::one;
    };
    // The keys must be the planner's constants, since encode finds the pipeline by the name in
    // each draw and silently skips a name it does not know.
    pipelines_[SignalFlowPlanner::linePipeline] =
        cache.renderPipeline("sf_line", "sf_line_v", "sf_line_f", additive);
    pipelines_[SignalFlowPlanner::pointPipeline] =
        cache.renderPipeline("sf_point", "sf_point_v", "sf_point_f", additive);
    pipelines_[SignalFlowPlanner::texPipeline] =
        cache.renderPipeline("sf_tex", "sf_tex_v", "sf_tex_f", additive);
    gpu::SamplerDescriptor linear;
    linear.minFilter = gpu::SamplerFilter::linear;
    linear.magFilter = gpu::SamplerFilter::linear;
    sampler_ = device.makeSamplerState(linear);
}

// Buffers are kept per name and never shrink. A request for 100 bytes makes 4096, one for 5000
// makes 8192, and a later one for 6000 reuses that. When making or mapping fails, the map keeps a
// null entry, which encode treats as missing and which the next call tries to fill again.
std::shared_ptr<gpu::Buffer> SignalFlowRenderer::ensure(const std::string& name, std::size_t bytes) {
    auto& buffer = buffers_[name];
    if (!buffer || buffer->length() < bytes) {
        // Grown to the next power of two, so a scene that gains a few streaks does not reallocate
        // frame after frame.
        buffer =
            device_.makeBuffer(std::bit_ceil(std::max<std::size_t>(4096, bytes)), gpu::StorageMode::shared);
        if (buffer && buffer->contents() == nullptr) buffer.reset();
    }
    return buffer;
}

void SignalFlowRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                const VizFrameInput& frame) {
    const VizFramePlan& plan = planner_.encode(frame);
    // The bytes of every buffer first; a buffer the device could not make skips its draws.
    for (const VizPlanBufferWrite& write : plan.buffers) {
        if (const auto buffer = ensure(write.buffer, write.bytes.size()))
            std::memcpy(buffer->contents(), write.bytes.data(), write.bytes.size());
    }
    for (const VizPlanPass& planned : plan.passes) {
        if (!planned.target.empty()) continue; // this skin draws into the host's drawable only
        // A fresh copy for each planned pass, so the clear set for one does not carry over to the
        // next. A pass that does not clear keeps the load action the host chose.
        gpu::RenderPassDescriptor descriptor = pass;
        auto& attachment = descriptor.colorAttachments[0];
        if (planned.load == VizPlanLoad::clear) {
            attachment.loadAction = gpu::LoadAction::clear;
            attachment.clearColor = {planned.clearColor[0], planned.clearColor[1], planned.clearColor[2],
                                     planned.clearColor[3]};
        }
        auto* encoder = commandBuffer.makeRenderCommandEncoder(descriptor);
        if (encoder == nullptr) return;
        for (const VizPlanDraw& draw : planned.draws) {
            const auto pipeline = pipelines_.find(draw.pipeline);
            if (pipeline == pipelines_.end() || !pipeline->second) continue;
            // Cleared when a binding has no resource behind it. The remaining bindings are still
            // walked, but the draw is dropped after the loop.
            bool complete = true;
            encoder->setRenderPipelineState(pipeline->second);
            for (const VizPlanBinding& b : draw.bindings) {
                const bool vertex = b.stage == VizPlanStage::vertex;
                switch (b.kind) {
                    case VizPlanBinding::Kind::bytes:
                        if (vertex)
                            encoder->setVertexBytes(b.bytes.data(), b.bytes.size(), b.index);
                        else
                            encoder->setFragmentBytes(b.bytes.data(), b.bytes.size(), b.index);
                        break;
                    case VizPlanBinding::Kind::buffer: {
                        const auto found = buffers_.find(b.name);
                        if (found == buffers_.end() || !found->second) {
                            complete = false;
                            // Leaves the switch only, not the loop over bindings, which is why the
                            // flag is needed.
                            break;
                        }
                        if (vertex)
                            encoder->setVertexBuffer(found->second, b.offset, b.index);
                        else
                            encoder->setFragmentBuffer(found->second, b.offset, b.index);
                        break;
                    }
                    case VizPlanBinding::Kind::texture:
                        // A plan has just one texture to bind, the caption atlas, so the binding's
                        // name is not consulted.
                        if (!atlasTexture_) complete = false;
                        if (vertex)
                            encoder->setVertexTexture(atlasTexture_, b.index);
                        else
                            encoder->setFragmentTexture(atlasTexture_, b.index);
                        break;
                    case VizPlanBinding::Kind::sampler:
                        if (vertex)
                            encoder->setVertexSamplerState(sampler_, b.index);
                        else
                            encoder->setFragmentSamplerState(sampler_, b.index);
                        break;
                }
            }
            // Drawing now would read whatever an earlier draw left bound at that index, or nothing
            // at all.
            if (!complete) continue;
            if (draw.scissor)
                encoder->setScissorRect(
                    {draw.scissor->x, draw.scissor->y, draw.scissor->width, draw.scissor->height});
            encoder->drawPrimitives(flowPrimitiveOf(draw.primitive), draw.vertexStart, draw.vertexCount,
                                    draw.instanceCount);
        }
        encoder->endEncoding();
    }
}

} // namespace MirelumeApp
