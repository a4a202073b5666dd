/*
 * Runs a particle simulation wholly in GPU buffers and draws the result. The constructor builds
 * the pipelines and buffers; encode then turns one plan into a chain of compute passes, each
 * reading what the one before wrote, and ends with an instanced draw of the same particle buffer.
 * The CPU supplies only the impulses and small constant records, so the order of the passes is
 * what keeps the simulation consistent.
 */
#include "visualizers/gpu/TidepoolRenderer.h"

#include <cstring>
#include <functional>

#include "visualizers/VizError.h"

namespace MirelumeApp {

namespace {

// Makes a buffer or throws, so the constructor never leaves a null one behind. Only shared memory
// is checked for a CPU pointer and zeroed; a private buffer comes back as the device made it, so a
// pass has to write it before another reads it.
std::shared_ptr<gpu::Buffer> makeBuffer(gpu::Device& device, std::size_t bytes, gpu::StorageMode mode) {
    auto buffer = device.makeBuffer(bytes, mode);
    if (!buffer) throw VizError::textureAllocationFailed();
    if (mode == gpu::StorageMode::shared) {
        if (buffer->contents() == nullptr) throw VizError::textureAllocationFailed();
        std::memset(buffer->contents(), 0, bytes);
    }
    return buffer;
}

// One compute pass in its own encoder over n threads at the pipeline's execution width; a pass
// whose encoder cannot be made is skipped.
bool dispatch(gpu::CommandBuffer& commandBuffer, const std::shared_ptr<gpu::ComputePipelineState>& pipeline,
              std::uint32_t n, const std::function<void(gpu::ComputeCommandEncoder&)>& bind) {
    auto* encoder = commandBuffer.makeComputeCommandEncoder();
    if (encoder == nullptr) return false;
    encoder->setComputePipelineState(pipeline);
    bind(*encoder);
    // Rounds up to whole groups: 1000 items at width 64 give 1063 / 64 = 16 groups, or 1024
    // threads. The last 24 have no item, so a kernel must check its index against the count bound
    // with its other arguments.
    const auto w = static_cast<std::uint32_t>(pipeline->threadExecutionWidth());
    encoder->dispatchThreadgroups({static_cast<int>((n + w - 1) / w), 1, 1}, {static_cast<int>(w), 1, 1});
    encoder->endEncoding();
    return true;
}

} // namespace

TidepoolRenderer::TidepoolRenderer(gpu::Device& device, VizPipelineCache& cache,
                                   gpu::PixelFormat pixelFormat) {
    seed_ = cache.computePipeline("sph_seed");
    clear_ = cache.computePipeline("sph_clear_grid");
    build_ = cache.computePipeline("sph_build_grid");
    density_ = cache.computePipeline("sph_density");
    forces_ = cache.computePipeline("sph_forces");
    integrate_ = cache.computePipeline("sph_integrate");
    ball_ = cache.renderPipeline("sph_ball", "sph_ball_v", "sph_ball_f",
                                 [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                     auto& c = d.colorAttachments[0];
                                     c.pixelFormat = pixelFormat;
                                     c.blendingEnabled = true;
                                     c.rgbBlendOperation = gpu::BlendOperation::add;
                                     c.alphaBlendOperation = gpu::BlendOperation::add;
                                     c.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
                                     // Alpha uses factor one because scaling it by itself would
                                     // count it twice: a ball of alpha 0.5 over 0.5 gives 0.5 +
                                     // 0.5 × 0.5 = 0.75.
                                     c.sourceAlphaBlendFactor = gpu::BlendFactor::one;
                                     c.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
                                     c.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
                                 });
    using P = TidepoolPlanner;
    particles_ = makeBuffer(device, P::particleBytes, gpu::StorageMode::privateStorage);
    accel_ = makeBuffer(device, P::accelBytes, gpu::StorageMode::privateStorage);
    dens_ = makeBuffer(device, P::densityBytes, gpu::StorageMode::privateStorage);
    cellCount_ = makeBuffer(device, P::cellCountBytes, gpu::StorageMode::privateStorage);
    cellTable_ = makeBuffer(device, P::cellTableBytes, gpu::StorageMode::privateStorage);
    // The impulses are the one buffer the CPU fills, so they alone need shared storage.
    impulses_ = makeBuffer(device, P::impulseBytes, gpu::StorageMode::shared);
}

void TidepoolRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                              const VizFrameInput& frame) {
    const TidepoolFramePlan& plan = planner_.plan(frame);
    const TidepoolU& u = plan.u;
    std::memcpy(impulses_->contents(), plan.impulses.data(), u.impulseCount * sizeof(TidepoolImpulse));
    const std::uint32_t count = u.count;
    // The seed is the one pass whose result is checked: if its encoder could not be made, the
    // planner is told that the seeding it planned did not happen.
    if (plan.seed && !dispatch(commandBuffer, seed_, count, [&](gpu::ComputeCommandEncoder& e) {
            e.setBuffer(particles_, 0, 0);
            e.setBytes(&count, sizeof count, 1);
        }))
        planner_.seedSkipped();
    // One counter per grid cell, 48 × 48 = 2304 in all. They are cleared each frame before the
    // build, which would otherwise start from the previous frame's counts.
    constexpr std::uint32_t cells = TidepoolPlanner::gridDim * TidepoolPlanner::gridDim;
    dispatch(commandBuffer, clear_, cells, [&](gpu::ComputeCommandEncoder& e) {
        e.setBuffer(cellCount_, 0, 0);
        e.setBytes(&cells, sizeof cells, 1);
    });
    dispatch(commandBuffer, build_, count, [&](gpu::ComputeCommandEncoder& e) {
        e.setBuffer(particles_, 0, 0);
        e.setBuffer(cellCount_, 0, 1);
        e.setBuffer(cellTable_, 0, 2);
        e.setBytes(&u, sizeof u, 3);
    });
    // Needs the finished grid to find neighbours, and leaves its densities in dens_ for the forces
    // pass.
    dispatch(commandBuffer, density_, count, [&](gpu::ComputeCommandEncoder& e) {
        e.setBuffer(particles_, 0, 0);
        e.setBuffer(cellCount_, 0, 1);
        e.setBuffer(cellTable_, 0, 2);
        e.setBuffer(dens_, 0, 3);
        e.setBytes(&u, sizeof u, 4);
    });
    dispatch(commandBuffer, forces_, count, [&](gpu::ComputeCommandEncoder& e) {
        e.setBuffer(particles_, 0, 0);
        e.setBuffer(cellCount_, 0, 1);
        e.setBuffer(cellTable_, 0, 2);
        e.setBuffer(dens_, 0, 3);
        e.setBuffer(accel_, 0, 4);
        e.setBuffer(impulses_, 0, 5);
        e.setBytes(&u, sizeof u, 6);
    });
    // Moves the particles last, once the forces have been worked out from positions that the grid
    // and densities still match.
    dispatch(commandBuffer, integrate_, count, [&](gpu::ComputeCommandEncoder& e) {
        e.setBuffer(particles_, 0, 0);
        e.setBuffer(accel_, 0, 1);
        e.setBytes(&u, sizeof u, 2);
    });
    auto* render = commandBuffer.makeRenderCommandEncoder(pass);
    if (render == nullptr) return;
    render->setRenderPipelineState(ball_);
    render->setVertexBuffer(particles_, 0, 0);
    render->setVertexBytes(&u, sizeof u, 1);
    render->setFragmentBytes(&u, sizeof u, 0);
    render->drawPrimitives(gpu::PrimitiveType::triangleStrip, 0, 4, static_cast<int>(count));
    render->endEncoding();
    // Reached only after a draw was encoded, so a frame without a render encoder leaves the
    // earlier count standing.
    lastDrawn_ = count;
}

} // namespace MirelumeApp
