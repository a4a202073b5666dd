#pragma once
// The word board skins (`wordFlipper`, `wordFlipperPaper`): the board of SplitFlapBoard drawn as
// a page quad and one instanced card per cell, sampling a one-channel glyph atlas. Compiles its
// own shader source, so it needs neither the default library nor the pipeline cache.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <gpu/Gpu.h>

#include "visualizers/SplitFlapBoard.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

// The board record both shader functions read (80 bytes).
struct SplitFlapBoardRecord {
    float grid[2];
    float atlasGrid[2];
    float cardAspect;
    float drawMode; // 0 the page, 1 the cards
    float pad[2];
    float ink[4];
    float card[4];
    float paper[4];
};
static_assert(sizeof(SplitFlapBoardRecord) == 80);

class SplitFlapRenderer final : public VizRenderer {
public:
    // None for another skin, or when the shader does not compile, a function is missing, or the
    // pipeline, the atlas or the cell buffer cannot be made. `firstPassage` is the board's start in
    // the corpus (a uniform draw when not given).
    static std::unique_ptr<SplitFlapRenderer> make(OrvaneKit::VisualizerSkinID skin, gpu::Device& device,
                                                   gpu::PixelFormat pixelFormat,
                                                   std::optional<std::int64_t> firstPassage = std::nullopt);
    // The shader text, in the GPU layer's library form.
    static std::string_view shaderSource();
    // The atlas texture from a CPU bitmap (672 × 384, one byte per pixel); none when it cannot be
    // made. The factory's path passes the bitmap of SplitFlapAtlas::build.
    static std::shared_ptr<gpu::Texture> makeAtlas(gpu::Device& device,
                                                   const std::optional<std::vector<std::uint8_t>>& bitmap);
    // The board record of a skin for one draw.
    static SplitFlapBoardRecord boardRecord(OrvaneKit::VisualizerSkinID skin, const SplitFlapBoard& board,
                                            float drawMode);

    OrvaneKit::VisualizerSkinID skinID() const override { return skin_; }
    void drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) override;
    void reset(OrvaneKit::VizResetReason reason) override;
    void encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                const VizFrameInput& frame) override;

    SplitFlapBoard& board() { return board_; }
    const std::shared_ptr<gpu::Texture>& atlas() const { return atlas_; }

private:
    SplitFlapRenderer(OrvaneKit::VisualizerSkinID skin, gpu::Device& device, std::int64_t firstPassage)
        : skin_(skin), device_(device), board_(firstPassage) {}
    bool ensureCellBuffer();

    OrvaneKit::VisualizerSkinID skin_;
    gpu::Device& device_;
    SplitFlapBoard board_;
    std::shared_ptr<gpu::RenderPipelineState> pipeline_;
    std::shared_ptr<gpu::Texture> atlas_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::shared_ptr<gpu::Buffer> cellBuffer_;
};

} // namespace MirelumeApp
