/*
 * Turns the planner's frame plan into a single draw. The constructor makes the pipeline and one
 * zeroed shared buffer; encode then asks the planner for the frame, copies its masses into that
 * buffer and binds them, with the plan's small record, to both shader stages.
 */
#include "visualizers/gpu/TidalGlassRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"

namespace MirelumeApp {

TidalGlassRenderer::TidalGlassRenderer(gpu::Device& device, VizPipelineCache& cache,
                                       gpu::PixelFormat pixelFormat) {
    pipe_ = cache.renderPipeline(
        "tidal_glass", "tidal_v", "tidal_f",
        [pixelFormat](gpu::RenderPipelineDescriptor& d) { d.colorAttachments[0].pixelFormat = pixelFormat; });
    masses_ = device.makeBuffer(TidalGlassPlanner::massBytes, gpu::StorageMode::shared);
    if (!masses_ || masses_->contents() == nullptr) throw VizError::textureAllocationFailed();
    std::memset(masses_->contents(), 0, TidalGlassPlanner::massBytes);
}

void TidalGlassRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                const VizFrameInput& frame) {
    const TidalFramePlan& plan = planner_.plan(frame);
    // Only the first u.count masses are refreshed; later slots keep older contents. The plan is
    // made and copied even when no encoder follows.
    std::memcpy(masses_->contents(), plan.masses.data(), plan.u.count * sizeof(TidalMass));
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(pipe_);
    // The vertex stage reads the same record and masses: it prepares each mass once per draw.
    render->setVertexBytes(&plan.u, sizeof plan.u, 0);
    render->setVertexBuffer(masses_, 0, 1);
    render->setFragmentBytes(&plan.u, sizeof plan.u, 0);
    render->setFragmentBuffer(masses_, 0, 1);
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    render->endEncoding();
}

} // namespace MirelumeApp
