/*
 * Simulates a swarm of particles on the GPU and draws it as instanced quads, followed by two lists
 * of instances supplied by the CPU. The planner decides per frame whether to seed, how many
 * particles to move and which buffers take the lists. Seeding has to precede the first update,
 * since the particle buffer starts with undefined contents. Because a plan assumes that its work
 * gets encoded, a lost seed or a lost draw is reported back to the planner.
 */
#include "visualizers/gpu/FirefliesRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/VizGpuPasses.h"

namespace MirelumeApp {

namespace {

// Straight alpha: RGB = src × src alpha + dst × (1 − src alpha); alpha = src + dst × (1 − src alpha).
void straightAlpha(gpu::RenderPipelineDescriptor& d, gpu::PixelFormat pixelFormat) {
    auto& c = d.colorAttachments[0];
    c.pixelFormat = pixelFormat;
    c.blendingEnabled = true;
    c.rgbBlendOperation = gpu::BlendOperation::add;
    c.alphaBlendOperation = gpu::BlendOperation::add;
    // With source alpha 0.25, a source red of 0.8 over 0.4 gives 0.8 × 0.25 + 0.4 × 0.75 = 0.5.
    c.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
    c.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
    // Alpha itself is not scaled by alpha: 0.25 over an opaque target gives 0.25 + 0.75 = 1, where
    // a sourceAlpha factor would give 0.8125 and make the target translucent.
    c.sourceAlphaBlendFactor = gpu::BlendFactor::one;
    c.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
}

std::shared_ptr<gpu::Buffer> sharedBuffer(gpu::Device& device, std::size_t bytes) {
    auto buffer = device.makeBuffer(bytes, gpu::StorageMode::shared);
    // Null contents are refused here because encode copies into these buffers without checking.
    if (!buffer || buffer->contents() == nullptr) throw VizError::textureAllocationFailed();
    std::memset(buffer->contents(), 0, bytes);
    return buffer;
}

} // namespace

FirefliesRenderer::FirefliesRenderer(gpu::Device& device, VizPipelineCache& cache,
                                     gpu::PixelFormat pixelFormat, std::uint64_t seed)
    : planner_(seed) {
    seed_ = cache.computePipeline("fireflies_seed");
    update_ = cache.computePipeline("fireflies_update");
    const auto blend = [pixelFormat](gpu::RenderPipelineDescriptor& d) { straightAlpha(d, pixelFormat); };
    point_ = cache.renderPipeline("fireflies_point", "fireflies_point_v", "fireflies_point_f", blend);
    note_ = cache.renderPipeline("fireflies_note", "fireflies_note_v", "fireflies_note_f", blend);
    // Only kernels and the vertex stage touch the particles, so the CPU needs no access and cannot
    // clear them.
    particles_ = device.makeBuffer(FirefliesPlanner::particleBytes, gpu::StorageMode::privateStorage);
    if (!particles_) throw VizError::textureAllocationFailed();
    const auto& style = planner_.style();
    // The style's caps set the capacity, and encode relies on the planner keeping its lists within
    // them.
    for (auto& b : noteBuffers_)
        b = sharedBuffer(device, static_cast<std::size_t>(style.noteCap) * sizeof(FireflyInstance));
    for (auto& b : trailBuffers_)
        b = sharedBuffer(device, static_cast<std::size_t>(style.trailCap) * sizeof(FireflyInstance));
}

void FirefliesRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                               const VizFrameInput& frame) {
    const FirefliesFramePlan& plan = planner_.plan(frame);
    if (auto* encoder = commandBuffer.makeComputeCommandEncoder()) {
        // The seed is encoded ahead of the update so that the update works on seeded particles in
        // the same frame.
        if (plan.seedCount) {
            encoder->setComputePipelineState(seed_);
            encoder->setBuffer(particles_, 0, 0);
            const std::uint32_t n = *plan.seedCount;
            encoder->setBytes(&n, sizeof n, 1);
            const int w = seed_->threadExecutionWidth();
            encoder->dispatchThreadgroups(groupsFor(n, w), {w, 1, 1});
        }
        encoder->setComputePipelineState(update_);
        encoder->setBuffer(particles_, 0, 0);
        encoder->setBytes(&plan.u, sizeof plan.u, 1);
        // Read again because the width belongs to a pipeline, and the update kernel's may differ
        // from the seed kernel's.
        const int w = update_->threadExecutionWidth();
        encoder->dispatchThreadgroups(groupsFor(plan.ambientCount, w), {w, 1, 1});
        encoder->endEncoding();
    } else if (plan.seedCount) {
        // Only a lost seed is reported. A lost update merely leaves the particles where they were
        // for one frame.
        planner_.seedSkipped();
    }
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) {
        // The compute work above is already encoded and still counts; only the drawing is reported
        // as missed.
        planner_.drawSkipped();
        return;
    }
    render->setRenderPipelineState(point_);
    render->setVertexBuffer(particles_, 0, 0);
    render->setVertexBytes(&plan.u, sizeof plan.u, 1);
    render->setFragmentBytes(&plan.u, sizeof plan.u, 0);
    // Four strip vertices make one quad, repeated once per particle. The swarm comes first, so
    // notes and trail blend over it.
    render->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, static_cast<int>(plan.ambientCount));
    const auto drawInstances = [&](const std::vector<FireflyInstance>& instances,
                                   const std::shared_ptr<gpu::Buffer>& buffer, const FireflyInstanceU& u) {
        // An empty list leaves its buffer untouched and issues no draw with zero instances.
        if (instances.empty()) return;
        // The planner rotates the target buffer, so this write avoids the ones that recent frames
        // may still be reading.
        std::memcpy(buffer->contents(), instances.data(), instances.size() * sizeof(FireflyInstance));
        // Set on each call, since either list may be empty and point_ would otherwise still be
        // bound.
        render->setRenderPipelineState(note_);
        render->setVertexBuffer(buffer, 0, 0);
        render->setVertexBytes(&u, sizeof u, 1);
        render->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, static_cast<int>(instances.size()));
    };
    drawInstances(plan.notes, noteBuffers_[static_cast<std::size_t>(plan.noteBuffer)], plan.noteU);
    drawInstances(plan.trail, trailBuffers_[static_cast<std::size_t>(plan.trailBuffer)], plan.trailU);
    render->endEncoding();
}

} // namespace MirelumeApp
