#pragma once
// The coral skin on the GPU layer: four kernels over a pair of RGBA16F fields and one present
// pass, executing the planner's passes and nothing else.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/CoralBloomPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class CoralBloomRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a resource cannot be made, VizPipelineError
    // when the device refuses a pipeline.
    CoralBloomRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::coralBloom; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const CoralBloomPlanner& planner() const { return planner_; }
    // The field shown by the last frame (tests read it back).
    std::shared_ptr<gpu::Texture> currentField() const;

private:
    // Makes a new pair; on failure nothing changes and false is returned.
    bool allocate(CoralGrid grid);
    void reallocateIfNeeded(OrvaneKit::VizQuality quality, VizSize size);

    gpu::Device& device_;
    std::shared_ptr<gpu::ComputePipelineState> seed_, inject_, step_, resample_;
    std::shared_ptr<gpu::RenderPipelineState> present_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::shared_ptr<gpu::Buffer> injectBuffer_;
    std::array<std::shared_ptr<gpu::Texture>, 2> tex_;
    std::shared_ptr<gpu::Texture> previous_; // the old pair's field until the resample ran
    int shown_ = 0;
    CoralBloomPlanner planner_;
};

} // namespace MirelumeApp
