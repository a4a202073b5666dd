#pragma once
// One construction point for every skin's renderer. A skin whose renderer has not been written
// yet, is not drawn by the visualizer host, or fails to build gives none; the caller says so in
// its own words.
#include <cstdint>
#include <memory>
#include <optional>

#include <gpu/Gpu.h>

#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/gpu/SkinDeviceSupport.h"
#include "visualizers/gpu/VizPipelineCache.h"
#include "visualizers/gpu/VizRenderer.h"

namespace MirelumeApp {

struct VizRendererFactory {
    // Without a replay seed, seeded renderers take 8 fresh bytes of the system's random source.
    static std::unique_ptr<VizRenderer> make(OrvaneKit::VisualizerSkinID skin, gpu::Device& device,
                                             VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                                             std::optional<std::uint64_t> replaySeed);
    static std::uint64_t freshSeed();
};

} // namespace MirelumeApp
