/*
 * Draws each strand record from the planner as one additive triangle strip: the constructor builds
 * the only pipeline, and encode plans the frame, then hands every record inline to both shader
 * stages.
 */
#include "visualizers/gpu/HarmonicFilamentsRenderer.h"

#include "visualizers/gpu/VizAdditiveBlend.h"

namespace MirelumeApp {

HarmonicFilamentsRenderer::HarmonicFilamentsRenderer(VizPipelineCache& cache, gpu::PixelFormat pixelFormat) {
    pipe_ = cache.renderPipeline(
        "harmonic_filaments", "filament_v", "filament_f",
        [pixelFormat](gpu::RenderPipelineDescriptor& d) { additiveWithAlpha(d, pixelFormat); });
    // Room for the planner's maximum, so copying a frame's records in encode needs no allocation
    // while the plan stays within it.
    lastDraws_.reserve(FilamentsPlanner::maxDraws);
}

void HarmonicFilamentsRenderer::encode(gpu::CommandBuffer& commandBuffer,
                                       const gpu::RenderPassDescriptor& pass, const VizFrameInput& frame) {
    const auto& draws = planner_.plan(frame);
    // Copied before the encoder is requested, so lastDraws also holds the planned records when no
    // encoder can be made.
    lastDraws_.assign(draws.begin(), draws.end());
    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) return; // the slots, ghosts and bed have still advanced
    encoder->setRenderPipelineState(pipe_);
    const int vertices = static_cast<int>(planner_.verticesPerDraw());
    for (const FilamentU& u : draws) {
        encoder->setVertexBytes(&u, sizeof u, 0);
        encoder->setFragmentBytes(&u, sizeof u, 0);
        encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, vertices);
    }
    encoder->endEncoding();
}

} // namespace MirelumeApp
