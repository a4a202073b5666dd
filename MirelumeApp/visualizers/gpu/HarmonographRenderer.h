#pragma once
// The harmonograph skin on the GPU layer: the figures' trail lives in a pair of square half-float
// textures (faded from one into the other each frame, then the beams added), presented onto the
// drawable with the live figures on top. The points go into a rotation of three shared buffers:
// the GPU reads a shared buffer in place, so the one a frame still in flight reads is never the
// one the next frame writes.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/HarmonographPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class HarmonographRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the sampler or a point buffer cannot be made,
    // VizPipelineError when the device refuses a pipeline. A trail pair that cannot be made is not
    // an error: frames draw nothing until one can.
    HarmonographRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::harmonograph; }
    void drawableSizeWillChange(VizSize, OrvaneKit::VizQuality quality) override { ensureTextures(quality); }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const HarmonographPlanner& planner() const { return planner_; }
    // The trail texture holding the current trail (for tests).
    std::shared_ptr<gpu::Texture> currentTrail() const { return tex_[static_cast<std::size_t>(cur_)]; }

private:
    void ensureTextures(OrvaneKit::VizQuality quality);
    void drawBeams(gpu::RenderCommandEncoder& encoder, const std::vector<HarmonographBeamDraw>& draws,
                   const std::shared_ptr<gpu::Buffer>& points, const HarmonographViewU* view);

    gpu::Device& device_;
    std::shared_ptr<gpu::RenderPipelineState> decayPipe_, corePipe_, haloPipe_, presentPipe_, liveCorePipe_,
        liveHaloPipe_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::array<std::shared_ptr<gpu::Buffer>, HarmonographPlanner::pointBuffersInFlight> vbuf_;
    std::array<std::shared_ptr<gpu::Texture>, 2> tex_;
    int cur_ = 0;
    // The present's reach (NDC radii of the ellipse it shades), rotating with the point buffers,
    // and the widest clip radii (figure space) since the trail was last cleared.
    std::array<std::shared_ptr<gpu::Buffer>, HarmonographPlanner::pointBuffersInFlight> reachBuf_;
    std::array<float, 2> reachRadii_{};
    bool reachKnown_ = false;
    HarmonographPlanner planner_;
};

} // namespace MirelumeApp
