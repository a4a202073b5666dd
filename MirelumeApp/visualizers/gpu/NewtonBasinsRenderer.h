#pragma once
// The Newton basins skin on the GPU layer: the planner's field pass (colour in rgb, the smooth
// convergence count in alpha), the ink's flow pass over a ping-pong pair (after clearing a new
// pair), then the present of the ink over the field. All three textures share one edge.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/NewtonBasinsPlanner.h"
#include "visualizers/gpu/FieldPresentGpu.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class NewtonBasinsRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the sampler cannot be made, VizPipelineError
    // when the device refuses a pipeline. Textures that cannot be made leave frames undrawn.
    NewtonBasinsRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::newtonBasins; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const NewtonBasinsPlanner& planner() const { return planner_; }
    std::shared_ptr<gpu::Texture> texture(const std::string& name) const { return gpu_.texture(name); }

private:
    FieldPresent::TextureMaker maker();

    FieldPresentGpu gpu_;
    NewtonBasinsPlanner planner_;
};

} // namespace MirelumeApp
