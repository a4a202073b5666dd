/*
 * Draws Newton basins frames by handing the planner's frame plan to the shared field-and-present
 * GPU helper. The planner also decides when textures are made: construction, a resize and encoding
 * each pass it the same callback, which allocates through the helper.
 */
#include "visualizers/gpu/NewtonBasinsRenderer.h"

namespace MirelumeApp {

NewtonBasinsRenderer::NewtonBasinsRenderer(gpu::Device& device, VizPipelineCache& cache,
                                           gpu::PixelFormat pixelFormat)
    : gpu_(device, cache, pixelFormat, std::string(NewtonBasinsPlanner::vertexFunction),
           {{std::string(NewtonBasinsPlanner::fieldFunction), true},
            {std::string(NewtonBasinsPlanner::flowFunction), true},
            {std::string(NewtonBasinsPlanner::presentFunction), false}}) {
    planner_.ensureTextures(OrvaneKit::VizQuality::high, maker());
}

// The returned callback holds `this`, so it must not outlive the renderer. One call makes a whole
// set at a single edge, under the planner's names.
FieldPresent::TextureMaker NewtonBasinsRenderer::maker() {
    return [this](int edge) { return gpu_.makeTextures(edge, NewtonBasinsPlanner::textureNames()); };
}

void NewtonBasinsRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    planner_.drawableSizeWillChange(size, quality, maker());
}

void NewtonBasinsRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                  const VizFrameInput& frame) {
    gpu_.execute(commandBuffer, pass, planner_.plan(frame, maker()));
}

} // namespace MirelumeApp
