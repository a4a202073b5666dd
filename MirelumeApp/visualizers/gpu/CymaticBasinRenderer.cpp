/*
 * Runs a planned half-float field simulation and draws it with one of two fragment functions, the
 * kernels being the same for both looks. Control goes from the size check to the plan, the stamp
 * upload, the compute passes and finally the present draw. The planner owns the decisions and the
 * renderer owns the textures, so each new pair and each skipped compute stage is reported back. A
 * resize drops the old field instead of carrying it into the new pair.
 */
#include "visualizers/gpu/CymaticBasinRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

// A look other than lines gets the mercury function, so a further look would need its own branch
// here.
const char* CymaticBasinRenderer::fragmentName(BasinLook look) {
    return look == BasinLook::lines ? "basin_present_lines_f" : "basin_present_mercury_f";
}

CymaticBasinRenderer::CymaticBasinRenderer(OrvaneKit::VisualizerSkinID skin, BasinLook look,
                                           gpu::Device& device, VizPipelineCache& cache,
                                           gpu::PixelFormat pixelFormat)
    : skin_(skin), device_(device) {
    seed_ = cache.computePipeline("basin_seed");
    stamp_ = cache.computePipeline("basin_stamp");
    step_ = cache.computePipeline("basin_step");
    const std::string fragment = fragmentName(look);
    // The fragment name doubles as the cache key. Under one shared key the two looks would ask the
    // cache for different pipelines by the same name.
    present_ = cache.renderPipeline(fragment, "basin_present_v", fragment,
                                    [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                        d.colorAttachments[0].pixelFormat = pixelFormat;
                                        // Without blending the present replaces what the target
                                        // held, so the field's alpha does not mix with it.
                                        d.colorAttachments[0].blendingEnabled = false;
                                    });
    sampler_ = makeLinearSampler(device);
    if (!sampler_) throw VizError::textureAllocationFailed();
    // Sized once from the planner's constant; the copy in encode trusts that a plan's stamps fit.
    stampBuffer_ = makeZeroedSharedBuffer(device, CymaticBasinPlanner::stampBufferBytes);
    if (!stampBuffer_) throw VizError::textureAllocationFailed();
    if (!allocate(CymaticBasinPlanner::initialGrid)) throw VizError::textureAllocationFailed();
}

bool CymaticBasinRenderer::allocate(CoralGrid grid) {
    auto a = makeFieldTexture(device_, grid), b = makeFieldTexture(device_, grid);
    if (!a || !b) return false;
    // Reached only when both textures exist. The old field is released here, and the new textures
    // hold nothing defined until a pass writes them.
    tex_ = {a, b};
    shown_ = 0;
    // Comes after the swap, so the planner learns of a grid only when there are textures of that
    // size.
    planner_.allocated(grid);
    return true;
}

// Reached from the resize callback and from each encode; when the planner reports no change,
// nothing is allocated.
void CymaticBasinRenderer::reallocateIfNeeded(OrvaneKit::VizQuality quality, VizSize size) {
    if (const auto change = planner_.gridChange(quality, size))
        allocate(*change); // a failure keeps the old pair
}

void CymaticBasinRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    reallocateIfNeeded(quality, size);
}

void CymaticBasinRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                  const VizFrameInput& frame) {
    // Has to come before plan(): the swap resets shown_ and informs the planner, and a plan made
    // earlier would describe the old pair.
    reallocateIfNeeded(frame.quality, frame.drawableSize);
    const BasinFramePlan& plan = planner_.plan(frame);
    const CoralGrid grid = planner_.grid();
    // The division rounds up to whole 16 by 16 groups: a height of 40 gives 55 / 16 = 3 rows of
    // groups, where plain division would give 2 and leave the last 8 rows untouched.
    const gpu::Size groups{(grid.width + 15) / 16, (grid.height + 15) / 16, 1};
    const gpu::Size threads{16, 16, 1};
    // Only the first stamps.size() records are refreshed, which is why the stamp pass also hands
    // over the count.
    if (!plan.stamps.empty())
        std::memcpy(stampBuffer_->contents(), plan.stamps.data(), plan.stamps.size() * sizeof(BasinStamp));
    if (!plan.passes.empty()) {
        if (auto* encoder = commandBuffer.makeComputeCommandEncoder()) {
            for (const BasinPass& p : plan.passes) {
                switch (p.kind) {
                    case BasinPass::Kind::seed:
                        encoder->setComputePipelineState(seed_);
                        break;
                    case BasinPass::Kind::stamp: {
                        encoder->setComputePipelineState(stamp_);
                        encoder->setBuffer(stampBuffer_, 0, 0);
                        const auto count = static_cast<std::uint32_t>(plan.stamps.size());
                        encoder->setBytes(&count, sizeof count, 1);
                        break;
                    }
                    case BasinPass::Kind::step:
                        encoder->setComputePipelineState(step_);
                        encoder->setBytes(&plan.step, sizeof plan.step, 0);
                        break;
                }
                // Seeding only writes, so its target takes slot 0; the stamp and step kernels
                // expect their source there and their target in slot 1.
                if (p.kind == BasinPass::Kind::seed) {
                    encoder->setTexture(tex_[static_cast<std::size_t>(p.write)], 0);
                } else {
                    encoder->setTexture(tex_[static_cast<std::size_t>(p.read)], 0);
                    encoder->setTexture(tex_[static_cast<std::size_t>(p.write)], 1);
                }
                encoder->dispatchThreadgroups(groups, threads);
            }
            encoder->endEncoding();
        } else {
            // The plan was already made when the encoder turned out to be missing, so the planner
            // is told that its passes did not happen.
            planner_.computeSkipped();
        }
    }
    // Updated even when the render encoder is missing, so currentField follows the plan and not
    // the drawing.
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
