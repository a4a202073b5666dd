/*
 * Plays a planner's frame plan on the GPU: compute passes bounce a half-float field between two
 * textures, and one render pass draws the texture the plan names. The constructor has to allocate
 * the first pair, because encode indexes the pair without a null check. Each encode settles the
 * grid, asks for the plan, uploads the inject records, runs the passes in one compute encoder and
 * then presents. Renderer and planner have to agree on the grid and on whether a field exists, so
 * new textures and lost compute work are both reported to the planner.
 */
#include "visualizers/gpu/CoralBloomRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

CoralBloomRenderer::CoralBloomRenderer(gpu::Device& device, VizPipelineCache& cache,
                                       gpu::PixelFormat pixelFormat)
    : device_(device) {
    seed_ = cache.computePipeline("coral_seed");
    inject_ = cache.computePipeline("coral_inject");
    step_ = cache.computePipeline("coral_step");
    resample_ = cache.computePipeline("coral_resample");
    present_ = cache.renderPipeline("coral_present", "coral_present_v", "coral_present_f",
                                    [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                        d.colorAttachments[0].pixelFormat = pixelFormat;
                                        d.colorAttachments[0].blendingEnabled = false;
                                    });
    sampler_ = makeLinearSampler(device);
    if (!sampler_) throw VizError::textureAllocationFailed();
    // The size is fixed here for good; encode copies the plan's records in without a bounds check,
    // so a plan may not hold more than this buffer does.
    injectBuffer_ = makeZeroedSharedBuffer(device, CoralBloomPlanner::injectBufferBytes);
    if (!injectBuffer_) throw VizError::textureAllocationFailed();
    if (!allocate(CoralBloomPlanner::initialGrid)) throw VizError::textureAllocationFailed();
}

bool CoralBloomRenderer::allocate(CoralGrid grid) {
    // Both textures are made as locals before a member changes, so failing on the second leaves
    // the current pair, shown_ and previous_ as they were.
    auto a = makeFieldTexture(device_, grid), b = makeFieldTexture(device_, grid);
    if (!a || !b) return false;
    // The field carried over is the one last shown; a second change before the resample ran keeps
    // carrying that one (the pair in between was never written).
    if (tex_[0] && !planner_.needsSeed() && !previous_) previous_ = tex_[static_cast<std::size_t>(shown_)];
    // The old shown texture has to be saved before this line and before shown_ is zeroed. With
    // shown_ at 1, previous_ keeps the old tex_[1], and index 0 then means the new pair.
    tex_ = {a, b};
    shown_ = 0;
    // The planner hears of the grid only once both textures exist, so a failed allocation is not
    // reported as done.
    planner_.allocated(grid);
    return true;
}

void CoralBloomRenderer::reallocateIfNeeded(OrvaneKit::VizQuality quality, VizSize size) {
    if (const auto change = planner_.gridChange(quality, size))
        allocate(*change); // a failure keeps the old pair
}

void CoralBloomRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    reallocateIfNeeded(quality, size);
}

std::shared_ptr<gpu::Texture> CoralBloomRenderer::currentField() const {
    return tex_[static_cast<std::size_t>(shown_)];
}

void CoralBloomRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                const VizFrameInput& frame) {
    // This runs ahead of plan() so that the plan is made for the pair it will run on. It also
    // picks up a quality change that came with the frame and no resize call.
    reallocateIfNeeded(frame.quality, frame.drawableSize);
    const CoralFramePlan& plan = planner_.plan(frame);
    const CoralGrid grid = planner_.grid();
    // Rounds up so that a partly filled group still covers the edge: a width of 100 gives 115 / 16
    // = 7 groups, or 112 threads, where plain division would stop at 96.
    const gpu::Size groups{(grid.width + 15) / 16, (grid.height + 15) / 16, 1};
    const gpu::Size threads{16, 16, 1};
    if (!plan.injects.empty())
        std::memcpy(injectBuffer_->contents(), plan.injects.data(),
                    plan.injects.size() * sizeof(CoralInject));
    // Pass indices address the pair, except for the one marker value that stands for the field
    // saved from before a resize.
    const auto texture = [this](int index) {
        return index == CoralPass::previous ? previous_ : tex_[static_cast<std::size_t>(index)];
    };
    if (!plan.passes.empty()) {
        if (auto* encoder = commandBuffer.makeComputeCommandEncoder()) {
            for (const CoralPass& p : plan.passes) {
                switch (p.kind) {
                    case CoralPass::Kind::resample:
                        // The continue belongs to the for loop, not the switch, so with no saved
                        // field the bindings and the dispatch below are skipped too.
                        if (!previous_) continue;
                        encoder->setComputePipelineState(resample_);
                        encoder->setSamplerState(sampler_, 0);
                        break;
                    case CoralPass::Kind::seed:
                        encoder->setComputePipelineState(seed_);
                        break;
                    case CoralPass::Kind::inject: {
                        encoder->setComputePipelineState(inject_);
                        encoder->setBuffer(injectBuffer_, 0, 0);
                        // Records past this count are leftovers from earlier frames, since the
                        // upload overwrites only the front of the buffer.
                        const auto count = static_cast<std::uint32_t>(plan.injects.size());
                        encoder->setBytes(&count, sizeof count, 1);
                        break;
                    }
                    case CoralPass::Kind::step:
                        encoder->setComputePipelineState(step_);
                        encoder->setBytes(&plan.step, sizeof plan.step, 0);
                        break;
                }
                // A seed has no source, so its target sits in slot 0; the other kinds read slot 0
                // and write slot 1.
                if (p.kind == CoralPass::Kind::seed) {
                    encoder->setTexture(texture(p.write), 0);
                } else {
                    encoder->setTexture(texture(p.read), 0);
                    encoder->setTexture(texture(p.write), 1);
                }
                // Each pass covers the current grid, the resample included, although its source
                // may have another size.
                encoder->dispatchThreadgroups(groups, threads);
                // Kernels without a sampler read their source nearest.
                if (p.kind == CoralPass::Kind::resample) encoder->setSamplerState(nullptr, 0);
            }
            encoder->endEncoding();
            // Cleared whether or not a resample ran, which lets the next resize save a field
            // again. Without an encoder it is kept for a later frame.
            previous_.reset();
        } else {
            // None of the planned passes ran, and the planner has to know because it has already
            // planned them as if they would.
            planner_.computeSkipped();
        }
    }
    // Set before the render encoder can fail: the compute work stands even if nothing is drawn,
    // and allocate and currentField both go by this index.
    shown_ = plan.presentTexture;
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(present_);
    render->setFragmentTexture(tex_[static_cast<std::size_t>(shown_)], 0);
    render->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    render->setFragmentSamplerState(sampler_, 0);
    render->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    render->endEncoding();
}

} // namespace MirelumeApp
