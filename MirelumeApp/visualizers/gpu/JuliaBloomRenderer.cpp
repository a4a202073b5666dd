#include "visualizers/gpu/JuliaBloomRenderer.h"

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

namespace {

// The field pass's record: the field's own, then the accumulation's and the present's (whose gain
// weights the sum the pass keeps for the present). One record per pass: each further record sent
// within a pass could move the bytes an earlier one was bound to.
struct FieldFrameU {
    JuliaFieldU field;
    JuliaAccumU accum;
    JuliaPresentU present;
};
static_assert(sizeof(FieldFrameU) == 176);

gpu::RenderPassDescriptor onto(const std::shared_ptr<gpu::Texture>& texture, gpu::LoadAction load) {
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {texture, 0, load, gpu::StoreAction::store, {0, 0, 0, 0}};
    return pass;
}

} // namespace

JuliaBloomRenderer::JuliaBloomRenderer(gpu::Device& device, VizPipelineCache& cache,
                                       gpu::PixelFormat pixelFormat)
    : device_(device) {
    // The field pass also folds the field into the accumulation: the field texture receives what
    // the present shows (field plus weighted accumulation), the second target the new accumulation.
    fieldPipe_ = cache.renderPipeline(
        "julia_field", "julia_fs_v", "julia_field_f", [](gpu::RenderPipelineDescriptor& d) {
            for (int i = 0; i < 2; ++i) {
                d.colorAttachments[i].pixelFormat = gpu::PixelFormat::rgba16Float;
                d.colorAttachments[i].blendingEnabled = false;
            }
        });
    // The present's vertices carry the blur taps' coordinates (julia_present_v).
    presentPipe_ = cache.renderPipeline("julia_present", "julia_present_v", "julia_present_f",
                                        [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                            d.colorAttachments[0].pixelFormat = pixelFormat;
                                            d.colorAttachments[0].blendingEnabled = false;
                                        });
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

    // A reseeded accumulation starts from black: both textures cleared by passes without draws.
    if (plan.seedAccum) {
        for (const auto& texture : accum_)
            if (auto* clear = commandBuffer.makeRenderCommandEncoder(onto(texture, gpu::LoadAction::clear)))
                clear->endEncoding();
    }
    gpu::RenderPassDescriptor fieldPass = onto(field_, gpu::LoadAction::dontCare);
    fieldPass.colorAttachments[1] = {accum_[static_cast<std::size_t>(plan.accumWrite)],
                                     0,
                                     gpu::LoadAction::dontCare,
                                     gpu::StoreAction::store,
                                     {}};
    if (auto* render = commandBuffer.makeRenderCommandEncoder(fieldPass)) {
        const FieldFrameU u{plan.field, plan.accum, plan.present};
        render->setRenderPipelineState(fieldPipe_);
        render->setFragmentBytes(&u, sizeof u, 0);
        render->setFragmentTexture(accum_[static_cast<std::size_t>(plan.accumRead)], 1);
        render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        render->endEncoding();
    } else {
        planner_.accumSkipped();
    }

    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(presentPipe_);
    render->setFragmentTexture(field_, 0);
    render->setFragmentSamplerState(sampler_, 0);
    render->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    render->endEncoding();
}

} // namespace MirelumeApp
