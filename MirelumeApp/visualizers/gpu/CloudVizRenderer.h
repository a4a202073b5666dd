#pragma once
// The particle cloud, the default skin: the planner's bubbles drawn as one instanced draw of soft
// quads. Compiles its own shader source, so it needs neither the default library nor the cache.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include <gpu/Gpu.h>

#include "visualizers/CloudPlanner.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class CloudVizRenderer final : public VizRenderer {
public:
    // None when the shader does not compile, a function is missing, the pipeline or one of the
    // three instance buffers cannot be made.
    static std::unique_ptr<CloudVizRenderer> make(gpu::Device& device, gpu::PixelFormat pixelFormat,
                                                  std::uint64_t seed);
    // The shader text, in the GPU layer's library form.
    static std::string_view shaderSource();

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::cloud; }
    void drawableSizeWillChange(VizSize, OrvaneKit::VizQuality) override {}
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const CloudPlanner& planner() const { return planner_; }
    std::size_t lastInstanceCount() const { return lastInstanceCount_; }

private:
    explicit CloudVizRenderer(std::uint64_t seed) : planner_(seed) {}

    std::shared_ptr<gpu::RenderPipelineState> pipeline_;
    std::array<std::shared_ptr<gpu::Buffer>, 3> instanceBuffers_;
    std::size_t instanceBufferIndex_ = 0;
    CloudPlanner planner_;
    std::size_t lastInstanceCount_ = 0;
};

} // namespace MirelumeApp
