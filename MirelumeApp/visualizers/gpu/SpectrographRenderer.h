#pragma once
// The spectrograph skin on the GPU layer: a ring texture of 256 columns of magnitudes (one float
// per bin) takes the planner's column each frame with one region upload, and a single full-view
// pass shows it scrolling, with the ripples overlaid.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/SpectrographPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class SpectrographRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the transform, sampler, texture or ripple
    // buffer cannot be made, VizPipelineError when the device refuses the pipeline.
    SpectrographRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::spectrograph; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.setDrawableSize(size);
    }
    void reset(OrvaneKit::VizResetReason) override;
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const SpectrographPlanner& planner() const { return planner_; }
    std::shared_ptr<gpu::Texture> ring() const { return tex_; } // for tests

private:
    std::shared_ptr<gpu::Texture> makeRing(int bins) const;
    void ensureSize(OrvaneKit::VizQuality quality);

    gpu::Device& device_;
    std::shared_ptr<gpu::RenderPipelineState> pipe_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::shared_ptr<gpu::Texture> tex_;
    std::shared_ptr<gpu::Buffer> rippleBuffer_;
    SpectrographPlanner planner_;
};

} // namespace MirelumeApp
