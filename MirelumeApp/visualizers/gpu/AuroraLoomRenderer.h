#pragma once
// The aurora loom skin on the GPU layer: the wake string in two private displacement buffers used
// in turn and one velocity buffer (zeroed by a blit on the first frame and after a reset), stepped
// by a kernel at a fixed rate; a kernel that works out what each fibre's vertices share (place,
// sway, the gusts and the newest wake under it) into a table; and the fibres as one instanced
// triangle strip in additive light, reading that table.
#include <array>
#include <cstdint>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/AuroraLoomPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class AuroraLoomRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a buffer cannot be made, VizPipelineError
    // when the device refuses a pipeline.
    AuroraLoomRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::auroraLoom; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) override {
        planner_.drawableSizeWillChange(size);
    }
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const AuroraLoomPlanner& planner() const { return planner_; }
    // The newest wake displacement (256 floats), for tests that read it back.
    const std::shared_ptr<gpu::Buffer>& currentWake() const {
        return wakeField_[static_cast<std::size_t>(wakeCur_)];
    }
    // Each fibre's two records (x0, phase, top, len), (sway, gust, wake, 0), for tests.
    const std::shared_ptr<gpu::Buffer>& fibreTable() const { return fibreTable_; }

private:
    // Two 16-byte records for each of at most 400 fibres.
    static constexpr std::size_t fibreTableBytes = 400 * 32;

    std::shared_ptr<gpu::ComputePipelineState> wakePipe_;
    std::shared_ptr<gpu::ComputePipelineState> fibrePipe_;
    std::shared_ptr<gpu::RenderPipelineState> pipe_;
    std::shared_ptr<gpu::Buffer> gustBuffer_;
    std::array<std::shared_ptr<gpu::Buffer>, 2> wakeField_;
    std::shared_ptr<gpu::Buffer> wakeVel_;
    std::shared_ptr<gpu::Buffer> fibreTable_;
    int wakeCur_ = 0;
    std::uint32_t tableFibers_ = 0; // fibres in the table (0: none written yet)
    AuroraLoomPlanner planner_;
};

} // namespace MirelumeApp
