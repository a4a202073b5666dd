/*
 * The planner decides what each frame draws and gpu_ owns the textures and carries the plan out,
 * so the renderer only passes calls between them.
 */
#include "visualizers/gpu/RadialMandalaRenderer.h"

namespace MirelumeApp {

RadialMandalaRenderer::RadialMandalaRenderer(gpu::Device& device, VizPipelineCache& cache,
                                             gpu::PixelFormat pixelFormat)
    : gpu_(device, cache, pixelFormat, std::string(RadialMandalaPlanner::vertexFunction),
           {{std::string(RadialMandalaPlanner::fieldFunction), true},
            {std::string(RadialMandalaPlanner::presentFunction), false}}) {
    planner_.ensureTextures(OrvaneKit::VizQuality::high, maker());
}

FieldPresent::TextureMaker RadialMandalaRenderer::maker() {
    // The returned function keeps a raw this, so it must not be used after the renderer is gone.
    return [this](int edge) { return gpu_.makeTextures(edge, {std::string(FieldPresent::fieldTexture)}); };
}

std::shared_ptr<gpu::Texture> RadialMandalaRenderer::field() const {
    return gpu_.texture(std::string(FieldPresent::fieldTexture));
}

void RadialMandalaRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    planner_.drawableSizeWillChange(size, quality, maker());
}

void RadialMandalaRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                   const VizFrameInput& frame) {
    // plan is evaluated before execute starts, so a field texture it makes through maker exists by
    // the time the passes are encoded.
    gpu_.execute(commandBuffer, pass, planner_.plan(frame, maker()));
}

} // namespace MirelumeApp
