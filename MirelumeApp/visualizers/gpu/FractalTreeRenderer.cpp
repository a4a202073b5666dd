#include "visualizers/gpu/FractalTreeRenderer.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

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
    // A segment's six vertices repeat two of its four corners (S-, E+). Indices naming only the
    // four distinct records draw the same two triangles while the vertex stage, which a software
    // rasteriser runs on the calling thread, shades each corner once.
    std::vector<std::uint32_t> indices(FractalTreePlanner::maxVertices);
    for (std::size_t v = 0; v < indices.size(); v += 6) {
        const auto base = static_cast<std::uint32_t>(v);
        const std::uint32_t corners[6] = {0, 1, 2, 1, 4, 2};
        for (std::size_t i = 0; i < 6; ++i) indices[v + i] = base + corners[i];
    }
    ibuf_ = device.makeBuffer(indices.data(), indices.size() * sizeof(std::uint32_t));
    if (!ibuf_) throw VizError::textureAllocationFailed();
}

std::span<TreeVertex> FractalTreeRenderer::vertices() {
    return {static_cast<TreeVertex*>(vbuf_->contents()), FractalTreePlanner::maxVertices};
}

void FractalTreeRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                 const VizFrameInput& frame) {
    // One buffer is enough while the host waits for each frame before the next is planned.
    lastVertexCount_ = planner_.plan(frame, vertices());
    encodeStrokes(commandBuffer, pass, lastVertexCount_);
}

void FractalTreeRenderer::encodeStrokes(gpu::CommandBuffer& commandBuffer,
                                        const gpu::RenderPassDescriptor& pass, std::size_t vertexCount) {
    vertexCount = std::min(vertexCount, FractalTreePlanner::maxVertices);
    if (vertexCount == 0) return;
    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) return;
    const TreeU u = planner_.uniforms();
    encoder->setRenderPipelineState(pipe_);
    encoder->setVertexBuffer(vbuf_, 0, 0);
    encoder->setVertexBytes(&u, sizeof u, 1);
    encoder->drawIndexedPrimitives(gpu::PrimitiveType::triangle, static_cast<int>(vertexCount),
                                   gpu::IndexType::uint32, ibuf_, 0);
    encoder->endEncoding();
}

} // namespace MirelumeApp
