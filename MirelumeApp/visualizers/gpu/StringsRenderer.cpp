/*
 * Draws the strings as instanced triangle strips with additive light. The string states live in
 * one shared buffer that the planner updates in place each frame and the vertex function then
 * reads, so no separate upload is needed.
 */
#include "visualizers/gpu/StringsRenderer.h"

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/VizAdditiveBlend.h"

namespace MirelumeApp {

StringsRenderer::StringsRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat) {
    pipe_ = cache.renderPipeline(
        "strings", "strings_v", "strings_f",
        [pixelFormat](gpu::RenderPipelineDescriptor& d) { additiveWithAlpha(d, pixelFormat); });
    // Zeroed, so the first plan starts from defined records.
    states_ = makeZeroedSharedBuffer(device, StringsPlanner::stateBytes);
    if (!states_) throw VizError::textureAllocationFailed();
}

// A view of the live buffer, not a snapshot: the next encode changes what it shows, and it must
// not outlive the renderer.
std::span<const StringState, StringsPlanner::maxStrings> StringsRenderer::states() const {
    return std::span<const StringState, StringsPlanner::maxStrings>(
        static_cast<const StringState*>(states_->contents()), StringsPlanner::maxStrings);
}

void StringsRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                             const VizFrameInput& frame) {
    const std::span<StringState, StringsPlanner::maxStrings> records(
        static_cast<StringState*>(states_->contents()), StringsPlanner::maxStrings);
    // Runs before the encoder is requested, so the strings' state advances even when nothing can
    // be drawn.
    const StringsU& u = planner_.plan(frame, records);
    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) return;
    encoder->setRenderPipelineState(pipe_);
    encoder->setVertexBytes(&u, sizeof u, 0);
    encoder->setFragmentBytes(&u, sizeof u, 0);
    encoder->setVertexBuffer(states_, 0, 1);
    // One instance per string; the strip's vertex count is read after plan.
    encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, planner_.stripVertices(),
                            static_cast<int>(u.count));
    encoder->endEncoding();
}

} // namespace MirelumeApp
