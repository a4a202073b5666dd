#include "visualizers/gpu/FractalTreeRenderer.h"

#include <span>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/VizAdditiveBlend.h"

namespace MirelumeApp {

FractalTreeRenderer::FractalTreeRenderer(gpu::Device& device, VizPipelineCache& cache,
                                         gpu::PixelFormat pixelFormat) {
    pipe_ = cache.renderPipeline(
        "fractal_tree", "fractal_tree_v", "fractal_tree_f",
        [pixelFormat](gpu::RenderPipelineDescriptor& d) { additiveWithAlpha(d, pixelFormat); });
    vbuf_ = makeZeroedSharedBuffer(device, FractalTreePlanner::vertexBytes);
    if (!vbuf_) throw VizError::textureAllocationFailed();
}

void FractalTreeRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                 const VizFrameInput& frame) {
    // One buffer is enough while the host waits for each frame before the next is planned.
    std::span<TreeVertex> vertices(static_cast<TreeVertex*>(vbuf_->contents()),
                                   FractalTreePlanner::maxVertices);
    lastVertexCount_ = planner_.plan(frame, vertices);
    if (lastVertexCount_ == 0) return;
    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) return;
    const TreeU u = planner_.uniforms();
    encoder->setRenderPipelineState(pipe_);
    encoder->setVertexBuffer(vbuf_, 0, 0);
    encoder->setVertexBytes(&u, sizeof u, 1);
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, static_cast<int>(lastVertexCount_));
    encoder->endEncoding();
}

} // namespace MirelumeApp
