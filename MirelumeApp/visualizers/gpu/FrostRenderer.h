#pragma once
// The frost skin on the GPU layer: the RG16F frost grid pair, its clear kernel and melt pass (over
// the tiles strokes have reached since the clear), the two deposit pipelines that rasterise the
// planner's stroke triangles into the grid, and the present pass with the smudges drawn over it,
// executing the planner's frame and nothing else. The scene behind the pane is drawn once per
// target size into a texture the present reads.
#include <array>
#include <memory>

#include <gpu/Gpu.h>

#include "visualizers/FrostMeltTiles.h"
#include "visualizers/FrostPlanner.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class FrostRenderer final : public VizRenderer {
public:
    // Throws VizError when a function is missing or a resource cannot be made, VizPipelineError
    // when the device refuses a pipeline.
    FrostRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat);

    OrvaneKit::VisualizerSkinID skinID() const override { return OrvaneKit::VisualizerSkinID::frost; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason) override { planner_.reset(); }
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    const FrostPlanner& planner() const { return planner_; }
    // The grid texture the last frame showed (tests read it back).
    std::shared_ptr<gpu::Texture> currentGrid() const;
    // The melt passes over the tiles that hold frost only; tests compare it with melting all.
    void setMeltEveryTile(bool every) { meltEveryTile_ = every; }
    const FrostMeltTiles& meltTiles() const { return tiles_; }

private:
    bool allocate(FrostGrid grid);
    bool ensureScene(gpu::CommandBuffer& commandBuffer, int width, int height, const FrostPresentU& present);

    gpu::Device& device_;
    std::shared_ptr<gpu::ComputePipelineState> clear_;
    std::shared_ptr<gpu::RenderPipelineState> melt_, wipe_, depositR_, depositG_, scenePipe_, present_,
        smudge_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::array<std::shared_ptr<gpu::Buffer>, FrostPlanner::buffersInRotation> vertexBuffers_, smudgeBuffers_;
    std::array<std::shared_ptr<gpu::Texture>, 2> tex_;
    // The scene beyond the pane at the target's size, and the colours it was drawn with.
    std::shared_ptr<gpu::Texture> scene_;
    FrostPresentU sceneLook_;
    FrostMeltTiles tiles_;
    bool meltEveryTile_ = false;
    bool tilesKnown_ = false; // the marks describe the grids (true from their clear on)
    // The melt's runs of frosted tiles (the vertex function's block holds 1024: more than the
    // largest grid's 44 x 44 tiles can form).
    using MeltRuns = std::array<FrostMeltTiles::Run, 1024>;
    std::array<std::shared_ptr<gpu::Buffer>, FrostPlanner::buffersInRotation> runBuffers_;
    FrostPlanner planner_;
};

} // namespace MirelumeApp
