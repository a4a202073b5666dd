#pragma once
// The tidepool on the GPU layer: up to 20,000 particles of a smoothed-particle fluid live in
// private buffers; each frame six compute passes (seed when needed, clear and build the 48 × 48
// neighbour grid, density, forces with the sound's pushes and the pointer, integrate) move them,
// and one instanced draw shows each as a soft ball over the tank.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/TidepoolPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class TidepoolRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a buffer cannot be made, VizPipelineError
    // when the device refuses a pipeline.
    TidepoolRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::tidepool; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const TidepoolPlanner& planner() const { return planner_; }
    // The particles (16 bytes each: position, velocity), for tests to copy back.
    const std::shared_ptr<gpu::Buffer>& particles() const { return particles_; }
    // How many instances the last frame drew.
    std::uint32_t lastDrawnCount() const { return lastDrawn_; }

private:
    std::shared_ptr<gpu::ComputePipelineState> seed_, clear_, build_, density_, forces_, integrate_;
    std::shared_ptr<gpu::RenderPipelineState> ball_;
    std::shared_ptr<gpu::Buffer> particles_, accel_, dens_, cellCount_, cellTable_, impulses_;
    TidepoolPlanner planner_;
    std::uint32_t lastDrawn_ = 0;
};

} // namespace MirelumeApp
