#pragma once
// The koi pond on the GPU layer: the planner's fish strips drawn into a square half-float texture
// in pond coordinates, then one full-view pass of water, ripples and the fish refracted through
// them. Vertex and ripple buffers rotate over three frames, so nothing waits for the GPU.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/KoiPondPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class KoiPondRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a buffer or the sampler cannot be made,
    // VizPipelineError when the device refuses a pipeline.
    KoiPondRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::koiPond; }
    // The quality is not used: the pond looks the same at every quality.
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason reason) override;
    // Encodes nothing while there is no fish texture.
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const KoiPondPlanner& planner() const { return planner_; }
    const std::shared_ptr<gpu::Texture>& fishTexture() const { return fishTexture_; }
    int fishTextureEdge() const { return fishTextureEdge_; }
    const std::shared_ptr<gpu::Buffer>& vertexBuffer(int index) const {
        return vertexBuffers_[static_cast<std::size_t>(index)];
    }
    const std::shared_ptr<gpu::Buffer>& rippleBuffer(int index) const {
        return rippleBuffers_[static_cast<std::size_t>(index)];
    }
    const std::shared_ptr<gpu::Buffer>& patchBuffer() const { return patchBuffer_; }

private:
    void writePatches();
    void encodeFishPass(gpu::CommandBuffer& commandBuffer, const KoiFramePlan& plan);
    void encodePresentPass(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                           const KoiFramePlan& plan);

    gpu::Device& device_;
    std::shared_ptr<gpu::RenderPipelineState> fishPipe_, presentPipe_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::array<std::shared_ptr<gpu::Buffer>, KoiPondPlanner::buffersInFlight> vertexBuffers_, rippleBuffers_;
    std::shared_ptr<gpu::Buffer> patchBuffer_;
    std::shared_ptr<gpu::Texture> fishTexture_;
    int fishTextureEdge_ = 0;
    KoiPondPlanner planner_;
};

} // namespace MirelumeApp
