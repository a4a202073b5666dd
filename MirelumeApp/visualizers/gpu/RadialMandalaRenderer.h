#pragma once
// The radial mandala skin on the GPU layer: the planner's field pass into a square RGBA16Float
// texture (colour in rgb, the folded smooth escape count in alpha), then the present.
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/RadialMandalaPlanner.h"
#include "visualizers/gpu/FieldPresentGpu.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class RadialMandalaRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or the sampler cannot be made, VizPipelineError
    // when the device refuses a pipeline. A field that cannot be made leaves frames undrawn.
    RadialMandalaRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::radialMandala; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const RadialMandalaPlanner& planner() const { return planner_; }
    std::shared_ptr<gpu::Texture> field() const;

private:
    FieldPresent::TextureMaker maker();

    FieldPresentGpu gpu_;
    RadialMandalaPlanner planner_;
};

} // namespace MirelumeApp
