#pragma once
// The ink fluid: one stable-fluids simulation on a square grid behind thirteen skins (marble inks,
// tracer currents and the field looks). The planner decides every number and the order of the
// passes; this class owns the GPU objects and encodes what the plan lists. It compiles its own
// source, so it needs neither the default library nor the pipeline cache.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <gpu/Gpu.h>

#include "visualizers/InkPlanner.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class InkVizRenderer final : public VizRenderer {
public:
    // None when the source does not compile, a function or pipeline is missing, or the grid, splat,
    // trail or tracer storage cannot be made. A missing glyph atlas is not a failure.
    // `shared`: the character and halftone looks read each cell's weather from a pass that
    // evaluates it once per cell, and the two blot looks evaluate their folded field for the left
    // half of the picture and mirror it. `perPixel` evaluates everything in every pixel instead
    // (the same picture to a level on a rare edge pixel; for comparison).
    enum class Sharing { shared, perPixel };
    static std::unique_ptr<InkVizRenderer> make(OrvaneKit::VisualizerSkinID skin, gpu::Device& device,
                                                gpu::PixelFormat pixelFormat,
                                                Sharing sharing = Sharing::shared);
    // The program text the preflight compiles.
    static std::string_view shaderSource();
    // The text this device compiles: the splat array moves to a storage block when uniform blocks
    // cannot hold 512 records.
    static std::string shaderSourceFor(std::size_t maxUniformBlockBytes);
    // The glyph atlas as an R8 texture, or none.
    static std::shared_ptr<gpu::Texture> makeRamp(gpu::Device& device);

    OrvaneKit::VisualizerSkinID skinID() const override { return planner_.skin(); }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;
    // One step for explicit splats and a step already limited to 1/30 s.
    void encodeStep(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                    std::span<const InkSplat> splats, float dt);

    const InkPlanner& planner() const { return planner_; }
    const InkFramePlan& lastPlan() const { return lastPlan_; }
    // The current ("A") members, for tests that read the fields back.
    std::shared_ptr<gpu::Texture> dyeTexture() const { return dye_[planner_.dyeFront() & 1u]; }
    std::shared_ptr<gpu::Texture> velocityTexture() const;
    std::shared_ptr<gpu::Texture> rampTexture() const { return ramp_; }
    std::shared_ptr<gpu::Buffer> tracerBuffer() const { return tracers_; }

private:
    explicit InkVizRenderer(OrvaneKit::VisualizerSkinID skin) : planner_(skin) {}
    bool allocateSimTextures(int edge);
    bool allocateTrail(int edge);
    void applySizing(VizSize size, OrvaneKit::VizQuality quality);
    void encodePlan(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass);
    bool encodeHalfField(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                         const std::shared_ptr<gpu::Texture> (&textures)[5]);

    gpu::Device* device_ = nullptr;
    InkPlanner planner_;
    InkFramePlan lastPlan_;
    std::shared_ptr<gpu::ComputePipelineState> advectVel_, advectDye_, splat_, curl_, vorticity_, divergence_,
        jacobi_, gradSub_, seed_, seedVel_, viscosity_, curAdvance_, curDecay_, bandRelax_, cellWeather_;
    std::shared_ptr<gpu::RenderPipelineState> present_, deposit_;
    // The blot looks' half-field pass and the present that mirrors it; present_ is the fallback.
    std::shared_ptr<gpu::RenderPipelineState> halfField_, mirrorPresent_;
    std::shared_ptr<gpu::Texture> halfTex_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::array<std::shared_ptr<gpu::Texture>, 2> vel_, dye_, prs_, band_, trail_;
    std::shared_ptr<gpu::Texture> curl_tex_, div_tex_, seedTex_, ramp_;
    std::array<std::shared_ptr<gpu::Buffer>, 3> splatBuffers_;
    std::shared_ptr<gpu::Buffer> tracers_;
    InkCellGrid cells_;
    std::shared_ptr<gpu::Texture> cellTex_; // present only while the look reads it
};

} // namespace MirelumeApp
