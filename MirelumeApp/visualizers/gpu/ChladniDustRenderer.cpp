/*
 * Keeps the grains in GPU memory from frame to frame; each frame seeds them when the planner asks,
 * moves them with a compute pass and draws them. The passes share one particle buffer and one
 * command buffer, so the seeding has to be encoded before the update and the update before the
 * draw. The CPU supplies only the planner's uniforms, scatter records and grain count.
 */
#include "visualizers/gpu/ChladniDustRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/VizAdditiveLight.h"
#include "visualizers/gpu/VizGpuPasses.h"

namespace MirelumeApp {

ChladniDustRenderer::ChladniDustRenderer(gpu::Device& device, VizPipelineCache& cache,
                                         gpu::PixelFormat pixelFormat) {
    seed_ = cache.computePipeline("chladni_seed");
    update_ = cache.computePipeline("chladni_update");
    point_ = cache.renderPipeline(
        "chladni_point", "chladni_point_v", "chladni_point_f",
        [pixelFormat](gpu::RenderPipelineDescriptor& d) { configureAdditiveLight(d, pixelFormat); });
    particles_ = device.makeBuffer(ChladniDustPlanner::particleBytes, gpu::StorageMode::privateStorage);
    scatterBuffer_ = makeZeroedSharedBuffer(device, ChladniDustPlanner::scatterBytes);
    if (!particles_ || !scatterBuffer_) throw VizError::textureAllocationFailed();
}

void ChladniDustRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                 const VizFrameInput& frame) {
    const ChladniFramePlan& plan = planner_.plan(frame);
    const std::uint32_t n = plan.count;
    if (plan.seedCount) {
        if (auto* encoder = commandBuffer.makeComputeCommandEncoder()) {
            encoder->setComputePipelineState(seed_);
            encoder->setBuffer(particles_, 0, 0);
            encoder->setBytes(&n, sizeof n, 1);
            const int w = seed_->threadExecutionWidth();
            encoder->dispatchThreadgroups(groupsFor(n, w), {w, 1, 1});
            encoder->endEncoding();
        } else {
            // Tells the planner that the seeding it asked for was not encoded, so the grains got
            // no start positions in this frame.
            planner_.seedSkipped();
        }
    }
    if (!plan.scatter.empty())
        std::memcpy(scatterBuffer_->contents(), plan.scatter.data(),
                    plan.scatter.size() * sizeof(ChladniScatter));
    if (auto* encoder = commandBuffer.makeComputeCommandEncoder()) {
        // The copy above overwrites only the front of the buffer, so the kernel is given the
        // number of records that belong to this frame. With 3 records after a frame of 5, the last
        // 2 in the buffer are old ones.
        const auto records = static_cast<std::uint32_t>(plan.scatter.size());
        encoder->setComputePipelineState(update_);
        encoder->setBuffer(particles_, 0, 0);
        encoder->setBytes(&plan.u, sizeof plan.u, 1);
        encoder->setBuffer(scatterBuffer_, 0, 2);
        encoder->setBytes(&records, sizeof records, 3);
        const int w = update_->threadExecutionWidth();
        encoder->dispatchThreadgroups(groupsFor(n, w), {w, 1, 1});
        encoder->endEncoding();
    }
    // Without an update encoder the grains are still drawn, where the last update left them.
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(point_);
    render->setVertexBuffer(particles_, 0, 0);
    render->setVertexBytes(&plan.u, sizeof plan.u, 1);
    render->setFragmentBytes(&plan.u, sizeof plan.u, 0);
    render->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, static_cast<int>(n));
    render->endEncoding();
}

} // namespace MirelumeApp
