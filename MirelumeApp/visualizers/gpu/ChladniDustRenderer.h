#pragma once
// The Chladni dust skin on the GPU layer: up to 80,000 grains in a private buffer, scattered by a
// seed kernel, moved toward the nodal lines by an update kernel that reads the planner's scatter
// records, and drawn as one instanced quad per grain in additive light.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/ChladniDustPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class ChladniDustRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a buffer cannot be made, VizPipelineError
    // when the device refuses a pipeline.
    ChladniDustRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::chladniDust; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const ChladniDustPlanner& planner() const { return planner_; }
    // The grains (16 bytes each: position, velocity), for tests that read them back.
    const std::shared_ptr<gpu::Buffer>& particles() const { return particles_; }

private:
    std::shared_ptr<gpu::ComputePipelineState> seed_, update_;
    std::shared_ptr<gpu::RenderPipelineState> point_;
    std::shared_ptr<gpu::Buffer> particles_, scatterBuffer_;
    ChladniDustPlanner planner_;
};

} // namespace MirelumeApp
