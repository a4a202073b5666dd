#pragma once
// The rosette skin on the GPU layer: the pen's trace lives in a pair of square half-float
// textures (faded from one into the other each frame, then the stamps deposited), presented on
// the paper with the live stroke on top, all drawn with the harmonograph's shared functions. The
// stamps go into a rotation of shared buffers: the GPU reads a shared buffer in place, so the one
// a frame still in flight reads is never the one the next frame writes.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/RosettePlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class RosetteRenderer final : public VizRenderer {
public:
    static constexpr int stampBuffersInFlight = 3;

    // Throws VizError when a function is missing or the sampler or a stamp buffer cannot be made,
    // VizPipelineError when the device refuses a pipeline. Textures that cannot be made are not an
    // error: frames draw nothing until a pair exists.
    RosetteRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::rosette; }
    void drawableSizeWillChange(VizSize, OrvaneKit::VizQuality quality) override { ensureTextures(quality); }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const RosettePlanner& planner() const { return planner_; }
    std::shared_ptr<gpu::Texture> currentTrace() const { return tex_[static_cast<std::size_t>(cur_)]; }

private:
    void ensureTextures(OrvaneKit::VizQuality quality);

    gpu::Device& device_;
    std::shared_ptr<gpu::RenderPipelineState> decayPipe_, haloPipe_, bgPipe_, presentPipe_, liveCorePipe_,
        liveHaloPipe_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::array<std::shared_ptr<gpu::Buffer>, stampBuffersInFlight> vbuf_;
    int nextBuffer_ = 0;
    std::array<std::shared_ptr<gpu::Texture>, 2> tex_;
    int cur_ = 0;
    RosettePlanner planner_;
};

} // namespace MirelumeApp
