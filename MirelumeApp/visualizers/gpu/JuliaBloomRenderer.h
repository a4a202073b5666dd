#pragma once
// The Julia bloom skin on the GPU layer: the escape-time field pass, which also folds the field
// into the long-exposure accumulation pair and leaves in the field texture the sum the present
// shows, and the present pass, executing the planner's frame and nothing else.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/JuliaBloomPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class JuliaBloomRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the sampler cannot be made, VizPipelineError
    // when the device refuses a pipeline.
    JuliaBloomRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::juliaBloom; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const JuliaBloomPlanner& planner() const { return planner_; }
    // The accumulation the last frame showed, and the field texture (the field plus the weighted
    // accumulation; tests read them back).
    std::shared_ptr<gpu::Texture> currentAccumulation() const;
    std::shared_ptr<gpu::Texture> field() const { return field_; }

private:
    JuliaBloomPlanner::Allocation allocate(int edge);

    gpu::Device& device_;
    std::shared_ptr<gpu::RenderPipelineState> fieldPipe_, presentPipe_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::shared_ptr<gpu::Texture> field_;
    std::array<std::shared_ptr<gpu::Texture>, 2> accum_;
    JuliaBloomPlanner planner_;
};

} // namespace MirelumeApp
