#pragma once
// The Turing pattern skin on the GPU layer: the reaction–diffusion state lives in a pair of
// half-float textures that the kernels write in turn (each pass in its own compute encoder), and
// one full-view pass shows it as ink on paper. A reshaped grid carries the state over through a
// resample pass from the old pair's current texture.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/TuringPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class TuringRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the sampler, inject buffer or first grid cannot
    // be made, VizPipelineError when the device refuses a pipeline.
    TuringRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::turing; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const TuringPlanner& planner() const { return planner_; }
    // The texture holding the current state (for tests).
    std::shared_ptr<gpu::Texture> currentState() const { return tex_[static_cast<std::size_t>(cur_)]; }

private:
    bool allocate(TuringGrid grid);
    // Runs one grid pass in its own encoder; false when no encoder could be made.
    template <typename Bind>
    bool pass(gpu::CommandBuffer& commandBuffer, const std::shared_ptr<gpu::ComputePipelineState>& pipe,
              Bind&& bind);

    gpu::Device& device_;
    std::shared_ptr<gpu::ComputePipelineState> seedPipe_, injectPipe_, stepPipe_, advectPipe_, resamplePipe_;
    std::shared_ptr<gpu::RenderPipelineState> presentPipe_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::array<std::shared_ptr<gpu::Texture>, 2> tex_;
    int cur_ = 0;
    std::shared_ptr<gpu::Texture> resampleFrom_;
    std::shared_ptr<gpu::Buffer> injectBuffer_;
    TuringPlanner planner_;
};

} // namespace MirelumeApp
