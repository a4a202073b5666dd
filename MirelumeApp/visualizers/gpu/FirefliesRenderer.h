#pragma once
// The fireflies skin on the GPU layer: the swarm in a private particle buffer (seeded and moved by
// two kernels), drawn as soft quads, then the planner's note flies and trail dots from instance
// buffers in a rotation of three, all with straight-alpha blending.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/FirefliesPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class FirefliesRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a buffer cannot be made, VizPipelineError
    // when the device refuses a pipeline.
    FirefliesRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                      std::uint64_t seed);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::fireflies; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const FirefliesPlanner& planner() const { return planner_; }

private:
    std::shared_ptr<gpu::ComputePipelineState> seed_, update_;
    std::shared_ptr<gpu::RenderPipelineState> point_, note_;
    std::shared_ptr<gpu::Buffer> particles_;
    std::array<std::shared_ptr<gpu::Buffer>, FirefliesPlanner::instancesInFlight> noteBuffers_, trailBuffers_;
    FirefliesPlanner planner_;
};

} // namespace MirelumeApp
