#pragma once
// The harmonic filaments skin on the GPU layer: every strand draw is a fixed triangle strip made in
// the vertex stage from the planner's 96-byte record; no buffers.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/FilamentsPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class HarmonicFilamentsRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing, VizPipelineError when the device refuses the
    // pipeline.
    HarmonicFilamentsRenderer(VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override {
        return OrvaneKit::VisualizerSkinID::harmonicFilaments;
    }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const FilamentsPlanner& planner() const { return planner_; }
    // The strand records the last frame drew.
    const std::vector<FilamentU>& lastDraws() const { return lastDraws_; }

private:
    std::shared_ptr<gpu::RenderPipelineState> pipe_;
    FilamentsPlanner planner_;
    std::vector<FilamentU> lastDraws_;
};

} // namespace MirelumeApp
