#pragma once
// The fractal tree skin on the GPU layer: the planner writes the whole forest's stroke vertices
// into one shared buffer every frame, drawn as indexed triangles in a single additive call.
#include <memory>
#include <span>

#include <gpu/Gpu.h>

#include "visualizers/FractalTreePlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class FractalTreeRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the vertex buffer cannot be made,
    // VizPipelineError when the device refuses the pipeline.
    FractalTreeRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::fractalTree; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const FractalTreePlanner& planner() const { return planner_; }
    // The stroke vertex buffer, and its first `vertexCount` vertices drawn onto `pass` as a frame
    // draws them (benchmarks fill it with forests the planner never grows).
    std::span<TreeVertex> vertices();
    void encodeStrokes(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                       std::size_t vertexCount);
    // Vertices drawn by the last frame.
    std::size_t lastVertexCount() const { return lastVertexCount_; }

private:
    std::shared_ptr<gpu::RenderPipelineState> pipe_;
    std::shared_ptr<gpu::Buffer> vbuf_;
    std::shared_ptr<gpu::Buffer> ibuf_; // four of each segment's six vertices, in triangle order
    FractalTreePlanner planner_;
    std::size_t lastVertexCount_ = 0;
};

} // namespace MirelumeApp
