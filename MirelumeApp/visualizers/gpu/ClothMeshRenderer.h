#pragma once
// The cloth mesh skin on the GPU layer: one indexed line draw over a static 16-bit line list of
// the 96 × 72 lattice; every vertex is placed and lifted in the vertex function from its index and
// the planner's live ripples, drawn as additive light.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/ClothMeshPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class ClothMeshRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a buffer cannot be made, VizPipelineError
    // when the device refuses the pipeline.
    ClothMeshRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::clothMesh; }
    // The mesh is fixed: quality changes nothing.
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const ClothMeshPlanner& planner() const { return planner_; }

private:
    std::shared_ptr<gpu::RenderPipelineState> pipe_;
    std::shared_ptr<gpu::Buffer> rippleBuffer_, indexBuffer_;
    ClothMeshPlanner planner_;
};

} // namespace MirelumeApp
