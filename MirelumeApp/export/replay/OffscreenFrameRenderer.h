#pragma once
// Draws one visualizer frame with a chosen skin into a BGRA picture of a fixed size, without a
// window, and returns the picture once the GPU has finished. The export uses one per export at the
// output size, the canonical replay one at 512 × 512 with a fixed seed. Skin renderers come from
// the visualizer's renderer factory (the one the on-screen host uses), one per skin for the
// object's life; a skin without a renderer is drawn with the particle cloud meanwhile and asked
// for again on every frame.
//
// Not thread-safe: the object and its GPU device belong to the thread that made them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <gpu/Gpu.h>

#include "export/replay/PixelBufferPool.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

class OffscreenFrameRenderer {
public:
    using RendererFactory = std::function<std::unique_ptr<VizRenderer>(
        OrvaneKit::VisualizerSkinID, gpu::Device&, VizPipelineCache&, gpu::PixelFormat,
        std::optional<std::uint64_t>)>;
    // The cloud fallback, made directly with a seed (CloudVizRenderer::make by default).
    using CloudMaker =
        std::function<std::unique_ptr<VizRenderer>(gpu::Device&, gpu::PixelFormat, std::uint64_t)>;

    // Red 9, green 10, blue 15 (of 255), opaque.
    static constexpr gpu::ClearColor clearColor{9.0 / 255.0, 10.0 / 255.0, 15.0 / 255.0, 1.0};

    // A headless device and the default shader library; null when either is missing or the size
    // is not positive.
    static std::unique_ptr<OffscreenFrameRenderer> make(VizSize resolution, RendererFactory factory = {},
                                                        CloudMaker cloudMaker = {});
    // On a given device (kept alive by the caller for the object's life) and library.
    static std::unique_ptr<OffscreenFrameRenderer> make(VizSize resolution, gpu::Device& device,
                                                        std::shared_ptr<gpu::Library> library,
                                                        RendererFactory factory = {},
                                                        CloudMaker cloudMaker = {});
    ~OffscreenFrameRenderer();

    VizSize resolution() const { return resolution_; }
    std::optional<std::uint64_t> replaySeed() const { return replaySeed_; }
    gpu::Device& device() { return *device_; }

    // The frame drawn with the skin (cleared with `clearColor` first); null when neither the
    // skin's renderer nor the cloud fallback can be made or the GPU work cannot be done.
    std::shared_ptr<media::BgraPicture> renderFrame(const VizFrameInput& frame,
                                                    OrvaneKit::VisualizerSkinID skin);
    // Every skin renderer is made again, seeded with `seed`.
    void prepareDeterministicReplay(std::uint64_t seed);
    // Whether the skin has a renderer of its own (not only the cloud fallback).
    bool resolvesOwnRenderer(OrvaneKit::VisualizerSkinID skin);

    PixelBufferPool& pool() { return pool_; }

private:
    OffscreenFrameRenderer(VizSize resolution, gpu::Device& device, std::shared_ptr<gpu::Library> library,
                           RendererFactory factory, CloudMaker cloudMaker);
    VizRenderer* ensureRenderer(OrvaneKit::VisualizerSkinID skin);
    void prepare(VizRenderer& renderer) const;

    std::unique_ptr<gpu::Device> ownedDevice_;
    gpu::Device* device_;
    VizSize resolution_;
    int width_, height_;
    PixelBufferPool pool_;
    std::unique_ptr<gpu::OffscreenTarget> target_;
    std::unique_ptr<VizPipelineCache> pipelineCache_;
    std::map<OrvaneKit::VisualizerSkinID, std::unique_ptr<VizRenderer>> renderers_;
    std::optional<std::uint64_t> replaySeed_;
    RendererFactory factory_;
    CloudMaker cloudMaker_;
};

} // namespace MirelumeApp
