#pragma once
// The tidal glass on the GPU layer: the planner's masses in one small shared buffer, turned into
// shaded metaballs by a single full-view pass.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/TidalGlassPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class TidalGlassRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the buffer cannot be made, VizPipelineError
    // when the device refuses the pipeline.
    TidalGlassRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::tidalGlass; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const TidalGlassPlanner& planner() const { return planner_; }

private:
    std::shared_ptr<gpu::RenderPipelineState> pipe_;
    std::shared_ptr<gpu::Buffer> masses_;
    TidalGlassPlanner planner_;
};

} // namespace MirelumeApp
