#pragma once
// The liquid basin on the GPU layer, for both of its skins: three kernels over a pair of RGBA16F
// fields (shared by the looks) and a present pass keyed by the look's fragment function.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/CymaticBasinPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class CymaticBasinRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a resource cannot be made, VizPipelineError
    // when the device refuses a pipeline.
    CymaticBasinRenderer(OrvaneKit::VisualizerSkinID skin, BasinLook look, gpu::Device& device,
                         VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    static const char* fragmentName(BasinLook look);

    OrvaneKit::VisualizerSkinID skinID() const override { return skin_; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const CymaticBasinPlanner& planner() const { return planner_; }
    std::shared_ptr<gpu::Texture> currentField() const { return tex_[static_cast<std::size_t>(shown_)]; }

private:
    bool allocate(CoralGrid grid);
    void reallocateIfNeeded(OrvaneKit::VizQuality quality, VizSize size);

    OrvaneKit::VisualizerSkinID skin_;
    gpu::Device& device_;
    std::shared_ptr<gpu::ComputePipelineState> seed_, stamp_, step_;
    std::shared_ptr<gpu::RenderPipelineState> present_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::shared_ptr<gpu::Buffer> stampBuffer_;
    std::array<std::shared_ptr<gpu::Texture>, 2> tex_;
    int shown_ = 0;
    CymaticBasinPlanner planner_;
};

} // namespace MirelumeApp
