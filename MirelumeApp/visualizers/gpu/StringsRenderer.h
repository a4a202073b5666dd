#pragma once
// The strings skin on the GPU layer: the 64 string records live in one shared buffer the planner
// writes in place, and one instanced draw of triangle strips (one instance per string drawn) adds
// the glowing strings onto the drawable.
#include <memory>
#include <span>

#include <gpu/Gpu.h>

#include "visualizers/StringsPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class StringsRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the record buffer cannot be made,
    // VizPipelineError when the device refuses the pipeline.
    StringsRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::stringSheet; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.setDrawableSize(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const StringsPlanner& planner() const { return planner_; }
    std::span<const StringState, StringsPlanner::maxStrings> states() const;

private:
    std::shared_ptr<gpu::RenderPipelineState> pipe_;
    std::shared_ptr<gpu::Buffer> states_;
    StringsPlanner planner_;
};

} // namespace MirelumeApp
