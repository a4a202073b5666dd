#pragma once
// The ripple tank on the GPU layer: the planner's sources in one small shared buffer, summed per
// pixel by a single full-view pass.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/RippleTankPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class RippleTankRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the buffer cannot be made, VizPipelineError
    // when the device refuses the pipeline.
    RippleTankRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::rippleTank; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;
    // Draws a given plan (tests craft source sets no frame stream would give).
    void encodePlan(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                    const RippleFramePlan& plan);

    const RippleTankPlanner& planner() const { return planner_; }

private:
    std::shared_ptr<gpu::RenderPipelineState> pipe_;
    std::shared_ptr<gpu::Buffer> sources_;
    RippleTankPlanner planner_;
};

} // namespace MirelumeApp
