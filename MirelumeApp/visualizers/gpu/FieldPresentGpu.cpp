/*
 * Executes frame plans made only of render passes, resolving the pipeline and texture names in a
 * plan through two maps. The constructor fills the pipeline map once; makeTextures replaces the
 * whole texture map and has to succeed before a pass with a named target can run. execute then
 * walks passes, draws and bindings in plan order, leaving out what it cannot resolve and going on
 * with the rest.
 */
#include "visualizers/gpu/FieldPresentGpu.h"

#include "visualizers/FieldPresentScheme.h"
#include "visualizers/VizError.h"

namespace MirelumeApp {

namespace {

gpu::LoadAction loadOf(VizPlanLoad load) {
    switch (load) {
        case VizPlanLoad::dontCare:
            return gpu::LoadAction::dontCare;
        case VizPlanLoad::load:
            return gpu::LoadAction::load;
        case VizPlanLoad::clear:
            return gpu::LoadAction::clear;
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return gpu::LoadAction::dontCare;
}

} // namespace

FieldPresentGpu::FieldPresentGpu(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat,
                                 const std::string& vertex, const std::vector<Pipeline>& pipelines)
    : device_(device) {
    for (const Pipeline& p : pipelines) {
        // Draws look pipelines up by this shortened key, not by the fragment name: "glow_f" is
        // found as "glow".
        const std::string key = FieldPresent::pipelineKey(p.fragment);
        // The format has to match the attachment drawn into, so a pipeline listed as offscreen
        // cannot serve the host's pass unless that has the same format.
        const gpu::PixelFormat format = p.offscreen ? gpu::PixelFormat::rgba16Float : pixelFormat;
        pipelines_[key] =
            cache.renderPipeline(key, vertex, p.fragment, [format](gpu::RenderPipelineDescriptor& d) {
                d.colorAttachments[0].pixelFormat = format;
                d.colorAttachments[0].blendingEnabled = false;
            });
    }
    gpu::SamplerDescriptor linear;
    linear.minFilter = gpu::SamplerFilter::linear;
    linear.magFilter = gpu::SamplerFilter::linear;
    linear.sAddressMode = gpu::SamplerAddressMode::clampToEdge;
    linear.tAddressMode = gpu::SamplerAddressMode::clampToEdge;
    sampler_ = device.makeSamplerState(linear);
    if (!sampler_) throw VizError::textureAllocationFailed();
}

bool FieldPresentGpu::makeTextures(int edge, const std::vector<std::string>& names) {
    // Collected apart from textures_, so lookups never see a half-built set; the old set stays
    // alive until the new one is complete.
    std::map<std::string, std::shared_ptr<gpu::Texture>, std::less<>> made;
    for (const auto& name : names) {
        gpu::TextureDescriptor d;
        d.pixelFormat = gpu::PixelFormat::rgba16Float;
        d.width = edge;
        d.height = edge;
        d.mipmapped = false;
        d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
        d.storageMode = gpu::StorageMode::privateStorage;
        // An edge of zero or less counts as a failure without asking the device.
        auto texture = edge > 0 ? device_.makeTexture(d) : nullptr;
        if (!texture) {
            // The earlier set is dropped too, so after a failure passes with a named target are
            // skipped instead of drawing into textures of the old size.
            textures_.clear();
            return false;
        }
        made[name] = std::move(texture);
    }
    textures_ = std::move(made);
    return true;
}

std::shared_ptr<gpu::Texture> FieldPresentGpu::texture(const std::string& name) const {
    const auto found = textures_.find(name);
    return found == textures_.end() ? nullptr : found->second;
}

void FieldPresentGpu::execute(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& hostPass,
                              const VizFramePlan& plan) {
    for (const VizPlanPass& planned : plan.passes) {
        // An empty target name means the host's own pass. Its descriptor is used unchanged, and
        // the plan's load action and clear colour are not applied to it.
        gpu::RenderPassDescriptor descriptor = hostPass;
        if (!planned.target.empty()) {
            auto target = texture(planned.target);
            if (!target) continue;
            // Starts from an empty descriptor so that no other attachment of the host's pass
            // reaches an offscreen one.
            descriptor = {};
            descriptor.colorAttachments[0] = {
                target,
                0,
                loadOf(planned.load),
                gpu::StoreAction::store,
                {planned.clearColor[0], planned.clearColor[1], planned.clearColor[2], planned.clearColor[3]}};
        }
        // Made even for a pass without draws, because a clear takes effect through the load action
        // alone.
        auto* encoder = commandBuffer.makeRenderCommandEncoder(descriptor);
        if (encoder == nullptr) continue;
        for (const VizPlanDraw& draw : planned.draws) {
            const auto pipeline = pipelines_.find(draw.pipeline);
            if (pipeline == pipelines_.end()) continue;
            // Bindings go on being set after one fails; this flag only decides at the end whether
            // the draw is issued.
            bool complete = true;
            encoder->setRenderPipelineState(pipeline->second);
            for (const VizPlanBinding& b : draw.bindings) {
                switch (b.kind) {
                    case VizPlanBinding::Kind::bytes:
                        encoder->setFragmentBytes(b.bytes.data(), b.bytes.size(), b.index);
                        break;
                    case VizPlanBinding::Kind::texture: {
                        auto t = texture(b.name);
                        complete = complete && t != nullptr;
                        encoder->setFragmentTexture(t, b.index);
                        break;
                    }
                    case VizPlanBinding::Kind::sampler:
                        // The layer filters a texture through the sampler bound at its own
                        // index, so the one sampler goes to every texture of the draw.
                        encoder->setFragmentSamplerState(sampler_, b.index);
                        // Scans all bindings of the draw, so a texture listed after the sampler is
                        // covered as well. With textures at 0 and 1 and the sampler at 0, both
                        // indices end up with sampler_.
                        for (const VizPlanBinding& t : draw.bindings)
                            if (t.kind == VizPlanBinding::Kind::texture)
                                encoder->setFragmentSamplerState(sampler_, t.index);
                        break;
                    case VizPlanBinding::Kind::buffer:
                        complete = false; // these skins hand every record by value
                        break;
                }
            }
            // Bindings stay on the encoder between draws, so a draw that omits an index sees
            // whatever an earlier one left there, even one that was itself dropped.
            if (complete)
                encoder->drawPrimitives(gpu::PrimitiveType::triangle, draw.vertexStart, draw.vertexCount);
        }
        encoder->endEncoding();
    }
}

} // namespace MirelumeApp
