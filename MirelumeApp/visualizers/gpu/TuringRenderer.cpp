/*
 * Advances a two-texture state on the GPU and shows it. Each frame encode first settles the grid
 * size, takes a plan, then runs resample, seed, inject, advect and step passes as the plan asks,
 * and finally draws the texture that cur_ points at. Inject, advect and step read the current
 * texture and write the other, so cur_ flips after each one that ran; resample and seed write the
 * current texture in place.
 */
#include "visualizers/gpu/TuringRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

TuringRenderer::TuringRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat)
    : device_(device) {
    seedPipe_ = cache.computePipeline("turing_seed");
    injectPipe_ = cache.computePipeline("turing_inject");
    stepPipe_ = cache.computePipeline("turing_step");
    advectPipe_ = cache.computePipeline("turing_advect");
    resamplePipe_ = cache.computePipeline("turing_resample");
    presentPipe_ = cache.renderPipeline("turing_present", "turing_present_v", "turing_present_f",
                                        [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                            d.colorAttachments[0].pixelFormat = pixelFormat;
                                            d.colorAttachments[0].blendingEnabled = false;
                                        });
    sampler_ = makeLinearSampler(device);
    injectBuffer_ = makeZeroedSharedBuffer(device, TuringPlanner::injectBufferBytes);
    if (!sampler_ || !injectBuffer_) throw VizError::textureAllocationFailed();
    // Allocates a first grid for a 1 × 1 drawable, so both textures exist before any size is
    // announced.
    if (!allocate(TuringPlanner::targetGrid(OrvaneKit::VizQuality::high, {1, 1})))
        throw VizError::textureAllocationFailed();
}

// Both textures are made before any member changes, so a failure returns false with the old pair,
// cur_ and the planner's grid still in agreement.
bool TuringRenderer::allocate(TuringGrid grid) {
    auto a = makeFieldTexture(device_, {grid.width, grid.height});
    auto b = makeFieldTexture(device_, {grid.width, grid.height});
    if (!a || !b) return false;
    // The state carried over is the one last stepped; a second change before the resample ran
    // keeps carrying that one (the pair in between was never written).
    if (tex_[0] && !planner_.needsSeed() && !resampleFrom_)
        resampleFrom_ = tex_[static_cast<std::size_t>(cur_)];
    tex_ = {a, b};
    cur_ = 0;
    // Tells the planner only now, since pass takes its dispatch size from the planner's grid and
    // that must match the textures just stored.
    planner_.allocated(grid);
    return true;
}

void TuringRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality quality) {
    const TuringGrid grid = TuringPlanner::targetGrid(quality, size);
    if (grid != planner_.grid()) allocate(grid); // a failure keeps the old grid and state
}

template <typename Bind>
bool TuringRenderer::pass(gpu::CommandBuffer& commandBuffer,
                          const std::shared_ptr<gpu::ComputePipelineState>& pipe, Bind&& bind) {
    auto* encoder = commandBuffer.makeComputeCommandEncoder();
    if (encoder == nullptr) return false;
    const TuringGrid grid = planner_.grid();
    encoder->setComputePipelineState(pipe);
    bind(*encoder);
    // Rounds up to whole 16 × 16 groups: a grid 100 wide gets 115 / 16 = 7 groups, covering 112
    // columns, so threads past the edge have no texel of their own.
    encoder->dispatchThreadgroups({(grid.width + 15) / 16, (grid.height + 15) / 16, 1}, {16, 16, 1});
    encoder->endEncoding();
    return true;
}

void TuringRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& renderPass,
                            const VizFrameInput& frame) {
    // Applies the frame's own size and quality before planning, so the plan is made for the grid
    // the passes will use. After a failed allocation the grids still differ, and the next frame
    // tries again.
    drawableSizeWillChange(frame.drawableSize, frame.quality);
    const TuringFramePlan& plan = planner_.plan(frame);
    // Both lambdas read cur_ when called, so the same binding code stays right after every flip.
    const auto current = [this] { return tex_[static_cast<std::size_t>(cur_)]; };
    const auto other = [this] { return tex_[static_cast<std::size_t>(1 - cur_)]; };
    // Passes that write the other texture make it the current one, when they ran.
    const auto flipIf = [this](bool ran) {
        if (ran) cur_ = 1 - cur_;
        return ran;
    };
    if (plan.resample && resampleFrom_) {
        pass(commandBuffer, resamplePipe_, [&](gpu::ComputeCommandEncoder& e) {
            e.setTexture(resampleFrom_, 0);
            e.setTexture(current(), 1);
            e.setSamplerState(sampler_, 0);
        });
    }
    // Released whether or not the pass ran, which also lets a later reshape record a new source.
    resampleFrom_.reset();
    if (plan.seed)
        pass(commandBuffer, seedPipe_, [&](gpu::ComputeCommandEncoder& e) { e.setTexture(current(), 0); });
    if (plan.injectCount > 0) {
        std::memcpy(injectBuffer_->contents(), plan.injects.data(), plan.injectCount * sizeof(TuringInject));
        flipIf(pass(commandBuffer, injectPipe_, [&](gpu::ComputeCommandEncoder& e) {
            e.setTexture(current(), 0);
            e.setTexture(other(), 1);
            e.setBuffer(injectBuffer_, 0, 0);
            e.setBytes(&plan.injectCount, sizeof plan.injectCount, 1);
        }));
    }
    flipIf(pass(commandBuffer, advectPipe_, [&](gpu::ComputeCommandEncoder& e) {
        e.setTexture(current(), 0);
        e.setTexture(other(), 1);
        e.setBytes(&plan.step, sizeof plan.step, 0);
        e.setSamplerState(sampler_, 0);
    }));
    // With cur_ at 0, an inject, an advect and three steps make five flips and end on texture 1.
    // If a step gets no encoder, the loop stops and the last texture written is the one shown.
    for (int i = 0; i < plan.steps; ++i) {
        const bool ran = pass(commandBuffer, stepPipe_, [&](gpu::ComputeCommandEncoder& e) {
            e.setTexture(current(), 0);
            e.setTexture(other(), 1);
            e.setBytes(&plan.step, sizeof plan.step, 0);
        });
        if (!flipIf(ran)) break;
    }
    auto* encoder = commandBuffer.makeRenderCommandEncoder(renderPass);
    if (encoder == nullptr) return;
    encoder->setRenderPipelineState(presentPipe_);
    encoder->setFragmentTexture(current(), 0);
    encoder->setFragmentSamplerState(sampler_, 0);
    encoder->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
}

} // namespace MirelumeApp
