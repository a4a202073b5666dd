/*
 * Draws fibres in stages within one command buffer: the wake is cleared if asked, stepped, sampled
 * into a table with one entry per fibre, and the table is drawn as instanced strips. The order
 * matters, as each stage reads what the one before wrote. The planner decides how many wake steps
 * a frame runs and how many fibres it has. wakeCur_ names the newest displacement buffer and links
 * the stepping to the table kernel; it carries over from frame to frame.
 */
#include "visualizers/gpu/AuroraLoomRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/VizAdditiveLight.h"

namespace MirelumeApp {

AuroraLoomRenderer::AuroraLoomRenderer(gpu::Device& device, VizPipelineCache& cache,
                                       gpu::PixelFormat pixelFormat) {
    wakePipe_ = cache.computePipeline("loom_wake");
    fibrePipe_ = cache.computePipeline("loom_fibres");
    pipe_ = cache.renderPipeline(
        "aurora_loom", "loom_v", "loom_f",
        [pixelFormat](gpu::RenderPipelineDescriptor& d) { configureAdditiveLight(d, pixelFormat); });
    gustBuffer_ = makeZeroedSharedBuffer(device, AuroraLoomPlanner::gustBytes);
    for (auto& field : wakeField_)
        field = device.makeBuffer(AuroraLoomPlanner::wakeBytes, gpu::StorageMode::privateStorage);
    wakeVel_ = device.makeBuffer(AuroraLoomPlanner::wakeBytes, gpu::StorageMode::privateStorage);
    fibreTable_ = device.makeBuffer(fibreTableBytes, gpu::StorageMode::privateStorage);
    if (!gustBuffer_ || !wakeField_[0] || !wakeField_[1] || !wakeVel_ || !fibreTable_)
        throw VizError::textureAllocationFailed();
}

void AuroraLoomRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                const VizFrameInput& frame) {
    const LoomFramePlan& plan = planner_.plan(frame);
    if (!plan.gusts.empty())
        std::memcpy(gustBuffer_->contents(), plan.gusts.data(), plan.gusts.size() * sizeof(LoomGust));
    if (plan.clearWake) {
        if (auto* blit = commandBuffer.makeBlitCommandEncoder()) {
            for (const auto& buffer : {wakeField_[0], wakeField_[1], wakeVel_})
                blit->fillBuffer(buffer, 0, buffer->length(), 0);
            blit->endEncoding();
            // Reported only once the fills are encoded, so a frame without a blit encoder does not
            // count as cleared.
            planner_.wakeClearDone();
        }
    }
    for (const LoomWakeU& step : plan.wakeSteps) {
        auto* encoder = commandBuffer.makeComputeCommandEncoder();
        // Stopping here leaves wakeCur_ on the last step that was encoded, so the table kernel
        // still gets the newest wake there is.
        if (encoder == nullptr) break;
        const auto cur = static_cast<std::size_t>(wakeCur_);
        encoder->setComputePipelineState(wakePipe_);
        encoder->setBuffer(wakeField_[cur], 0, 0);
        // The newest displacement goes to slot 0 and the other buffer to slot 1; the swap after
        // the dispatch makes that other one the newest. Three steps starting from index 0 end at
        // index 1.
        encoder->setBuffer(wakeField_[1 - cur], 0, 1);
        encoder->setBuffer(wakeVel_, 0, 2);
        encoder->setBytes(&step, sizeof step, 3);
        const int w = wakePipe_->threadExecutionWidth();
        // Rounds up to whole threadgroups: 256 columns at a width of 32 give 287 / 32 = 8 groups,
        // and 250 columns also give 8.
        const int groups = (static_cast<int>(step.columns) + w - 1) / w;
        encoder->dispatchThreadgroups({groups, 1, 1}, {w, 1, 1});
        encoder->endEncoding();
        wakeCur_ = 1 - wakeCur_;
    }
    if (auto* encoder = commandBuffer.makeComputeCommandEncoder()) {
        encoder->setComputePipelineState(fibrePipe_);
        encoder->setBytes(&plan.u, sizeof plan.u, 0);
        encoder->setBuffer(gustBuffer_, 0, 1);
        encoder->setBuffer(wakeField_[static_cast<std::size_t>(wakeCur_)], 0, 2);
        encoder->setBuffer(fibreTable_, 0, 3);
        const int w = fibrePipe_->threadExecutionWidth();
        encoder->dispatchThreadgroups({(static_cast<int>(plan.u.fibers) + w - 1) / w, 1, 1}, {w, 1, 1});
        encoder->endEncoding();
        // Recorded only when the table pass was encoded, so the comparison below tells whether the
        // table fits this frame's fibre count.
        tableFibers_ = plan.u.fibers;
    }
    // Without this frame's table the last one serves, as long as it holds as many fibres.
    if (tableFibers_ != plan.u.fibers) return;
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(pipe_);
    render->setVertexBytes(&plan.u, sizeof plan.u, 0);
    render->setVertexBuffer(fibreTable_, 0, 1);
    render->setFragmentBytes(&plan.u, sizeof plan.u, 0);
    render->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, plan.vertexCount,
                           static_cast<int>(plan.u.fibers));
    render->endEncoding();
}

} // namespace MirelumeApp
