/*
 * Draws a lattice of lines whose shape is worked out on the GPU. The constructor makes the index
 * list once, together with a ripple buffer; each frame the planner supplies uniforms and ripples,
 * the ripples are copied into that buffer, and one indexed draw follows.
 */
#include "visualizers/gpu/ClothMeshRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/VizAdditiveLight.h"

namespace MirelumeApp {

ClothMeshRenderer::ClothMeshRenderer(gpu::Device& device, VizPipelineCache& cache,
                                     gpu::PixelFormat pixelFormat) {
    pipe_ = cache.renderPipeline(
        "cloth_mesh", "cloth_v", "cloth_f",
        [pixelFormat](gpu::RenderPipelineDescriptor& d) { configureAdditiveLight(d, pixelFormat); });
    const auto indices = ClothMeshPlanner::lineIndices();
    // Sixteen-bit indices are enough: 96 × 72 is 6912 vertices, well under 65,536.
    indexBuffer_ =
        device.makeBuffer(indices.data(), indices.size() * sizeof(std::uint16_t), gpu::StorageMode::shared);
    rippleBuffer_ = makeZeroedSharedBuffer(device, ClothMeshPlanner::rippleBytes);
    if (!indexBuffer_ || !rippleBuffer_) throw VizError::textureAllocationFailed();
}

void ClothMeshRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                               const VizFrameInput& frame) {
    // The planner runs before the encoder is asked for, so it sees every frame, drawn or not.
    const ClothFramePlan& plan = planner_.plan(frame);
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    // Only this frame's ripples are written; past them the buffer keeps older records.
    if (!plan.ripples.empty())
        std::memcpy(rippleBuffer_->contents(), plan.ripples.data(),
                    plan.ripples.size() * sizeof(ClothRipple));
    render->setRenderPipelineState(pipe_);
    render->setVertexBytes(&plan.u, sizeof plan.u, 0);
    render->setVertexBuffer(rippleBuffer_, 0, 1);
    render->setFragmentBytes(&plan.u, sizeof plan.u, 0);
    render->drawIndexedPrimitives(gpu::PrimitiveType::line, static_cast<int>(ClothMeshPlanner::indexCount),
                                  gpu::IndexType::uint16, indexBuffer_, 0);
    render->endEncoding();
}

} // namespace MirelumeApp
