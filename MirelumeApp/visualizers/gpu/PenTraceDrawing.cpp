/*
 * Draws the pen skins: it owns a core and a halo pipeline and a set of named buffers, and carries
 * out a planner's frame plan with them. Construction makes the buffers at fixed sizes, and
 * execute() first copies the plan's bytes into them, then encodes its draws. Plans refer to
 * pipelines and buffers by name, so their names must match those given at construction.
 */
#include "visualizers/gpu/PenTraceDrawing.h"

#include <algorithm>
#include <cstring>

#include "visualizers/VizError.h"

namespace MirelumeApp {

namespace {

gpu::PrimitiveType penPrimitiveOf(VizPlanPrimitive p) {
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
    // A value the switch does not name is drawn as points.
    return gpu::PrimitiveType::point;
}

} // namespace

PenTraceDrawing::PenTraceDrawing(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                                 const pen::PipelineNames& names, const std::vector<pen::BufferSpec>& buffers)
    : coreKey_(names.coreKey), haloKey_(names.haloKey) {
    // Additive light: overlapping beams brighten and the order of drawing does not matter.
    const auto additive = [pixelFormat](gpu::RenderPipelineDescriptor& d) {
        // The colour becomes source times source alpha plus what is there: 0.8 at alpha 0.5 over
        // 0.3 gives 0.4 + 0.3 = 0.7. Alpha is simply summed.
        auto& c = d.colorAttachments[0];
        c.pixelFormat = pixelFormat;
        c.blendingEnabled = true;
        c.rgbBlendOperation = gpu::BlendOperation::add;
        c.alphaBlendOperation = gpu::BlendOperation::add;
        c.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
        c.sourceAlphaBlendFactor = gpu::BlendFactor::one;
        c.destinationRGBBlendFactor = gpu::BlendFactor::one;
        c.destinationAlphaBlendFactor = gpu::BlendFactor::one;
    };
    core_ = cache.renderPipeline(names.coreKey, names.vertex, names.coreFragment, additive);
    halo_ = cache.renderPipeline(names.haloKey, names.vertex, names.haloFragment, additive);
    for (const pen::BufferSpec& spec : buffers) {
        // Shared storage gives the CPU a pointer to the contents, which execute() writes through
        // without checking. A buffer without one is therefore refused here.
        auto b = device.makeBuffer(spec.bytes, gpu::StorageMode::shared);
        if (!b || b->contents() == nullptr) throw VizError::textureAllocationFailed();
        // Zeroed first because the initial bytes may be shorter than the buffer: 16 bytes in a
        // 64-byte buffer leave 48 zeros. Longer initial data is cut at the buffer's size.
        std::memset(b->contents(), 0, spec.bytes);
        if (!spec.initial.empty())
            std::memcpy(b->contents(), spec.initial.data(), std::min(spec.initial.size(), spec.bytes));
        buffers_[spec.name] = std::move(b);
    }
}

// Returns null for an unknown name, where indexing the map would add an empty entry.
std::shared_ptr<gpu::Buffer> PenTraceDrawing::buffer(const std::string& name) const {
    const auto found = buffers_.find(name);
    return found == buffers_.end() ? nullptr : found->second;
}

void PenTraceDrawing::execute(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                              const VizFramePlan& plan) {
    // The buffers were sized for the skin once; a write never grows one.
    for (const VizPlanBufferWrite& write : plan.buffers) {
        // A write to an unknown name is skipped. Others start at the buffer's first byte and are
        // cut to its length, so 1200 bytes for a 1024-byte buffer copy 1024; bytes beyond a
        // shorter write keep their earlier values.
        const auto found = buffers_.find(write.buffer);
        if (found == buffers_.end()) continue;
        std::memcpy(found->second->contents(), write.bytes.data(),
                    std::min(write.bytes.size(), found->second->length()));
    }
    // Each planned pass gets its own encoder on the host's descriptor. If one cannot be made, the
    // rest of the plan is dropped.
    for (const VizPlanPass& planned : plan.passes) {
        auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
        if (encoder == nullptr) return;
        for (const VizPlanDraw& draw : planned.draws) {
            // Only the core key is compared, so a draw with any other key uses the halo pipeline.
            encoder->setRenderPipelineState(draw.pipeline == coreKey_ ? core_ : halo_);
            int start = draw.vertexStart;
            bool complete = true;
            for (const VizPlanBinding& b : draw.bindings) {
                const bool vertex = b.stage == VizPlanStage::vertex;
                if (b.kind == VizPlanBinding::Kind::bytes) {
                    if (vertex)
                        encoder->setVertexBytes(b.bytes.data(), b.bytes.size(), b.index);
                    else
                        encoder->setFragmentBytes(b.bytes.data(), b.bytes.size(), b.index);
                } else if (b.kind == VizPlanBinding::Kind::buffer) {
                    const auto found = buffers_.find(b.name);
                    if (found == buffers_.end()) {
                        // A draw with a missing buffer is left out, since it would read whatever
                        // an earlier draw had bound; the draws after it still run.
                        complete = false;
                        continue;
                    }
                    // Storage ranges must start on the device's alignment, which a region of 8-byte
                    // vertices need not meet: the buffer is bound whole and the region's first
                    // vertex becomes the draw's first, which the vertex stage sees alike.
                    encoder->setVertexBuffer(found->second, 0, b.index);
                    // Turns the byte offset into vertices: with 8-byte vertices, an offset of 4096
                    // moves the start by 512. The division drops a remainder, so offsets must be
                    // whole multiples of the vertex size.
                    start += static_cast<int>(b.offset / sizeof(pen::Vec2));
                }
            }
            if (complete) encoder->drawPrimitives(penPrimitiveOf(draw.primitive), start, draw.vertexCount, 1);
        }
        encoder->endEncoding();
    }
}

} // namespace MirelumeApp
