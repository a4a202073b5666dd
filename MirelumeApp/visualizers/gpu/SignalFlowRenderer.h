#pragma once
// The signal-flow skin on the GPU layer: executes the planner's frame plan (its three vertex
// buffers, the caption atlas as a one-channel texture, three pipelines of additive light) and
// nothing else.
#include <map>
#include <memory>
#include <string>

#include <gpu/Gpu.h>

#include "visualizers/SignalFlowPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class SignalFlowRenderer final : public VizRenderer {
public:
    // Throws VizError when the library lacks one of the six functions, VizPipelineError when the
    // device refuses a pipeline. Without an atlas texture it draws no captions.
    SignalFlowRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::signalFlow; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const SignalFlowPlanner& planner() const { return planner_; }
    const std::shared_ptr<gpu::Texture>& atlasTexture() const { return atlasTexture_; }

private:
    // A buffer of at least max(4096, bytes) (a power of two), kept while it is large enough; none
    // when the device cannot make one.
    std::shared_ptr<gpu::Buffer> ensure(const std::string& name, std::size_t bytes);

    gpu::Device& device_;
    std::map<std::string, std::shared_ptr<gpu::RenderPipelineState>> pipelines_;
    std::shared_ptr<gpu::Texture> atlasTexture_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::map<std::string, std::shared_ptr<gpu::Buffer>> buffers_;
    SignalFlowPlanner planner_;
};

} // namespace MirelumeApp
