/*
 * Each frame becomes a plan, whose sources are copied into sources_ and whose record is passed
 * inline, and one triangle then draws the view.
 */
#include "visualizers/gpu/RippleTankRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"

namespace MirelumeApp {

RippleTankRenderer::RippleTankRenderer(gpu::Device& device, VizPipelineCache& cache,
                                       gpu::PixelFormat pixelFormat) {
    pipe_ = cache.renderPipeline(
        "ripple", "ripple_v", "ripple_f",
        [pixelFormat](gpu::RenderPipelineDescriptor& d) { d.colorAttachments[0].pixelFormat = pixelFormat; });
    // Shared storage gives the CPU a pointer to write through, which encodePlan does on each call;
    // a buffer without one is refused here, so encodePlan need not check.
    sources_ = device.makeBuffer(RippleTankPlanner::sourceBytes, gpu::StorageMode::shared);
    if (!sources_ || sources_->contents() == nullptr) throw VizError::textureAllocationFailed();
    std::memset(sources_->contents(), 0, RippleTankPlanner::sourceBytes);
}

void RippleTankRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                const VizFrameInput& frame) {
    encodePlan(commandBuffer, pass, planner_.plan(frame));
}

void RippleTankRenderer::encodePlan(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                    const RippleFramePlan& plan) {
    // Copies the full fixed size whatever the number of sources in use, so plan.sources has to
    // hold at least sourceBytes bytes.
    std::memcpy(sources_->contents(), plan.sources.data(), RippleTankPlanner::sourceBytes);
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(pipe_);
    // The vertex stage reads the same record and sources: it prepares each source once per draw.
    render->setVertexBytes(&plan.u, sizeof plan.u, 0);
    render->setVertexBuffer(sources_, 0, 1);
    // Both stages use the same slots: the record at 0, the sources at 1.
    render->setFragmentBytes(&plan.u, sizeof plan.u, 0);
    render->setFragmentBuffer(sources_, 0, 1);
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    render->endEncoding();
}

} // namespace MirelumeApp
