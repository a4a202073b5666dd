/*
 * Joins the spiral bloom's planner to the shared field-skin GPU code: the planner decides what to
 * draw and asks for textures through a callback, and gpu_ creates them and executes the plan.
 */
#include "visualizers/gpu/SpiralBloomRenderer.h"

namespace MirelumeApp {

SpiralBloomRenderer::SpiralBloomRenderer(gpu::Device& device, VizPipelineCache& cache,
                                         gpu::PixelFormat pixelFormat)
    : gpu_(device, cache, pixelFormat, std::string(SpiralBloomPlanner::vertexFunction),
           {{std::string(SpiralBloomPlanner::fieldFunction), true},
            {std::string(SpiralBloomPlanner::presentFunction), false}}) {
    // Textures are requested at high quality up front, before any drawable size is known.
    planner_.ensureTextures(OrvaneKit::VizQuality::high, maker());
}

// The callback captures this, so it must not be kept beyond the renderer's life. It takes the edge
// length and makes the one field texture.
FieldPresent::TextureMaker SpiralBloomRenderer::maker() {
    return [this](int edge) { return gpu_.makeTextures(edge, {std::string(FieldPresent::fieldTexture)}); };
}

std::shared_ptr<gpu::Texture> SpiralBloomRenderer::field() const {
    return gpu_.texture(std::string(FieldPresent::fieldTexture));
}

void SpiralBloomRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    planner_.drawableSizeWillChange(size, quality, maker());
}

void SpiralBloomRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                 const VizFrameInput& frame) {
    gpu_.execute(commandBuffer, pass, planner_.plan(frame, maker()));
}

} // namespace MirelumeApp
