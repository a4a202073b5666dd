#pragma once
// The GPU side every pen skin shares: its pipeline pair from the cache (additive light), its
// shared-storage buffers made once at their fixed sizes, and the execution of a pen planner's frame
// plan: the buffers' bytes, then one render pass over the host's drawable with the plan's draws.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gpu/Gpu.h>

#include "visualizers/PenTraceScheme.h"
#include "visualizers/VizFramePlan.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class PenTraceDrawing {
public:
    // Throws VizError when the library lacks a function (the vertex function is made first, then
    // the core's fragment, then the halo's) or a buffer cannot be made, VizPipelineError when the
    // device refuses a pipeline.
    PenTraceDrawing(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                    const pen::PipelineNames& names, const std::vector<pen::BufferSpec>& buffers);

    void execute(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                 const VizFramePlan& plan);

    // The buffer of that name (tests: the same object frame after frame).
    std::shared_ptr<gpu::Buffer> buffer(const std::string& name) const;
    const std::shared_ptr<gpu::RenderPipelineState>& core() const { return core_; }
    const std::shared_ptr<gpu::RenderPipelineState>& halo() const { return halo_; }

private:
    std::string coreKey_, haloKey_;
    std::shared_ptr<gpu::RenderPipelineState> core_, halo_;
    std::map<std::string, std::shared_ptr<gpu::Buffer>, std::less<>> buffers_;
};

// A pen skin's renderer: its planner's plan, executed.
template <class Planner> class PenTraceRenderer final : public VizRenderer {
public:
    PenTraceRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat)
        : drawing_(device, cache, pixelFormat, Planner::pipelines, Planner::buffers()) {}

    OrvaneKit::VisualizerSkinID skinID() const override { return Planner::skin; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override {
        drawing_.execute(commandBuffer, pass, planner_.plan(frame));
    }

    const Planner& planner() const { return planner_; }
    const PenTraceDrawing& drawing() const { return drawing_; }

private:
    PenTraceDrawing drawing_;
    Planner planner_;
};

} // namespace MirelumeApp
