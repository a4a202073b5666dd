#pragma once
// The GPU half the field-and-present skins share: their render pipelines (offscreen passes into
// RGBA16Float without blending, the present in the drawable's format), the linear clamp sampler,
// the square textures the planner sizes, and the execution of a planner's frame plan: each pass
// onto its texture or the host's drawable, each draw with its record, textures and sampler.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gpu/Gpu.h>

#include "visualizers/VizFramePlan.h"
#include "visualizers/gpu/VizPipelineCache.h"

namespace MirelumeApp {

class FieldPresentGpu {
public:
    struct Pipeline {
        std::string fragment; // the key is this less its last two characters
        bool offscreen;       // into one of the renderer's RGBA16Float textures
    };
    // Builds the pipelines in the order given, then the sampler. Throws VizError (a missing
    // function; the vertex function is looked up first) or VizPipelineError; a sampler that cannot
    // be made throws VizError::textureAllocationFailed.
    FieldPresentGpu(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                    const std::string& vertex, const std::vector<Pipeline>& pipelines);

    // Makes every named texture at the edge; all or nothing: on failure none is held.
    bool makeTextures(int edge, const std::vector<std::string>& names);
    std::shared_ptr<gpu::Texture> texture(const std::string& name) const;

    // A pass whose target or encoder is missing is skipped, as is a draw missing a texture.
    void execute(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& hostPass,
                 const VizFramePlan& plan);

private:
    gpu::Device& device_;
    std::map<std::string, std::shared_ptr<gpu::RenderPipelineState>, std::less<>> pipelines_;
    std::shared_ptr<gpu::SamplerState> sampler_;
    std::map<std::string, std::shared_ptr<gpu::Texture>, std::less<>> textures_;
};

} // namespace MirelumeApp
