#include "visualizers/gpu/JuliaBloomRenderer.h"

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

namespace {

// The accumulation pass's record: its own, then the present's (whose gain weights the sum it also
// writes).
struct AccumLookU {
    JuliaAccumU accum;
    JuliaPresentU present;
};
static_assert(sizeof(AccumLookU) == 48);

std::function<void(gpu::RenderPipelineDescriptor&)> attachment(gpu::PixelFormat format) {
    return [format](gpu::RenderPipelineDescriptor& d) {
        d.colorAttachments[0].pixelFormat = format;
        d.colorAttachments[0].blendingEnabled = false;
    };
}

gpu::RenderPassDescriptor onto(const std::shared_ptr<gpu::Texture>& texture, gpu::LoadAction load) {
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {texture, 0, load, gpu::StoreAction::store, {0, 0, 0, 0}};
    return pass;
}

} // namespace

JuliaBloomRenderer::JuliaBloomRenderer(gpu::Device& device, VizPipelineCache& cache,
                                       gpu::PixelFormat pixelFormat)
    : device_(device) {
    fieldPipe_ = cache.renderPipeline("julia_field", "julia_fs_v", "julia_field_f",
                                      attachment(gpu::PixelFormat::rgba16Float));
    // The accumulation pass writes the new accumulation and, beside it, the sum the present shows.
    accumPipe_ = cache.renderPipeline(
        "julia_accum", "julia_fs_v", "julia_accum_f", [](gpu::RenderPipelineDescriptor& d) {
            for (int i = 0; i < 2; ++i) {
                d.colorAttachments[i].pixelFormat = gpu::PixelFormat::rgba16Float;
                d.colorAttachments[i].blendingEnabled = false;
            }
        });
    presentPipe_ =
        cache.renderPipeline("julia_present", "julia_fs_v", "julia_present_f", attachment(pixelFormat));
    sampler_ = makeLinearSampler(device);
    if (!sampler_) throw VizError::textureAllocationFailed();
    // A missing texture is not fatal: a frame without its textures draws nothing.
    planner_.ensureTextures(OrvaneKit::VizQuality::high, [this](int edge) { return allocate(edge); });
}

JuliaBloomPlanner::Allocation JuliaBloomRenderer::allocate(int edge) {
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba16Float;
    d.width = d.height = edge;
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
    d.storageMode = gpu::StorageMode::privateStorage;
    field_ = device_.makeTexture(d);
    look_ = field_ ? device_.makeTexture(d) : nullptr;
    if (!look_) field_.reset(); // the present reads the look: without it there is no field to show
    auto a = device_.makeTexture(d), b = device_.makeTexture(d);
    const bool pair = a && b;
    if (pair) accum_ = {a, b};
    return {field_ != nullptr, pair};
}

void JuliaBloomRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    planner_.drawableSizeWillChange(size, quality, [this](int edge) { return allocate(edge); });
}

std::shared_ptr<gpu::Texture> JuliaBloomRenderer::currentAccumulation() const {
    return accum_[static_cast<std::size_t>(planner_.accumCurrent())];
}

void JuliaBloomRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                const VizFrameInput& frame) {
    planner_.ensureTextures(frame.quality, [this](int edge) { return allocate(edge); });
    const JuliaFramePlan& plan = planner_.plan(frame);
    if (!plan.draw) return;

    if (auto* render = commandBuffer.makeRenderCommandEncoder(onto(field_, gpu::LoadAction::dontCare))) {
        render->setRenderPipelineState(fieldPipe_);
        render->setFragmentBytes(&plan.field, sizeof plan.field, 0);
        render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        render->endEncoding();
    }

    // A reseeded accumulation starts from black: both textures cleared by passes without draws.
    if (plan.seedAccum) {
        for (const auto& texture : accum_)
            if (auto* clear = commandBuffer.makeRenderCommandEncoder(onto(texture, gpu::LoadAction::clear)))
                clear->endEncoding();
    }
    const auto& written = accum_[static_cast<std::size_t>(plan.accumWrite)];
    gpu::RenderPassDescriptor accumPass = onto(written, gpu::LoadAction::dontCare);
    accumPass.colorAttachments[1] = {look_, 0, gpu::LoadAction::dontCare, gpu::StoreAction::store, {}};
    if (auto* render = commandBuffer.makeRenderCommandEncoder(accumPass)) {
        render->setRenderPipelineState(accumPipe_);
        render->setFragmentTexture(field_, 0);
        render->setFragmentTexture(accum_[static_cast<std::size_t>(plan.accumRead)], 1);
        render->setFragmentSamplerState(sampler_, 0);
        render->setFragmentSamplerState(sampler_, 1);
        // One record for the pass: each further record sent within a pass could move the bytes an
        // earlier one was bound to.
        const AccumLookU u{plan.accum, plan.present};
        render->setFragmentBytes(&u, sizeof u, 0);
        render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        render->endEncoding();
    } else {
        planner_.accumSkipped();
    }

    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(presentPipe_);
    render->setFragmentTexture(look_, 0);
    render->setFragmentSamplerState(sampler_, 0);
    render->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    render->endEncoding();
}

} // namespace MirelumeApp
