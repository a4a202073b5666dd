/*
 * Keeps a ring texture with one column per time step and one row per frequency bin, and draws it
 * in a single pass. Each encode first matches the transform and ring to the frame's quality, then
 * takes the planner's plan, uploads its one column and the ripple records, and draws. Planner and
 * ring must agree on the bin count, so they are created, resized and reset together.
 */
#include "visualizers/gpu/SpectrographRenderer.h"

#include <cstring>
#include <vector>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

namespace {

// The stride is four bytes per float, so a ring 256 wide has rows of 1024 bytes.
bool zeroRing(gpu::Texture& ring) {
    const std::vector<float> zeros(
        static_cast<std::size_t>(ring.width()) * static_cast<std::size_t>(ring.height()), 0.0f);
    return ring.replaceRegion({0, 0, ring.width(), ring.height()}, 0, zeros.data(),
                              static_cast<std::size_t>(ring.width()) * 4);
}

} // namespace

SpectrographRenderer::SpectrographRenderer(gpu::Device& device, VizPipelineCache& cache,
                                           gpu::PixelFormat pixelFormat)
    : device_(device) {
    pipe_ = cache.renderPipeline("spectro", "spectro_v", "spectro_f",
                                 [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                     d.colorAttachments[0].pixelFormat = pixelFormat;
                                     d.colorAttachments[0].blendingEnabled = false;
                                 });
    // Checked before bins() is used below to size the ring.
    if (!planner_.ready()) throw VizError::textureAllocationFailed();
    gpu::SamplerDescriptor s;
    s.minFilter = gpu::SamplerFilter::linear;
    s.magFilter = gpu::SamplerFilter::linear;
    s.sAddressMode = gpu::SamplerAddressMode::repeat; // the ring wraps across its columns
    sampler_ = device.makeSamplerState(s);
    tex_ = makeRing(planner_.bins());
    rippleBuffer_ = makeZeroedSharedBuffer(device, SpectrographPlanner::rippleBufferBytes);
    if (!sampler_ || !tex_ || !rippleBuffer_) throw VizError::textureAllocationFailed();
}

std::shared_ptr<gpu::Texture> SpectrographRenderer::makeRing(int bins) const {
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::r32Float;
    d.width = planner_.style().cols;
    d.height = bins;
    d.usage = gpu::TextureUsage::shaderRead;
    d.storageMode = gpu::StorageMode::shared;
    auto texture = device_.makeTexture(d);
    // A ring that could not be cleared is refused, as its first frames would show undefined
    // texels.
    if (!texture || !zeroRing(*texture)) return nullptr;
    return texture;
}

// The ring has half as many rows as the transform has samples: 2048 samples give 1024 bins. If
// either part cannot be made, the old pair stays in use and, as n still differs, the next frame
// tries again.
void SpectrographRenderer::ensureSize(OrvaneKit::VizQuality quality) {
    const int n = SpectrographPlanner::fftSize(quality);
    if (n == planner_.n()) return;
    // The transform and the ring are replaced together or not at all.
    auto fft = SpectroFFT::make(n);
    auto ring = fft ? makeRing(n / 2) : nullptr;
    if (!ring) return;
    planner_.adopt(std::move(fft));
    tex_ = std::move(ring);
}

void SpectrographRenderer::reset(OrvaneKit::VizResetReason) {
    planner_.reset();
    zeroRing(*tex_);
}

void SpectrographRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                  const VizFrameInput& frame) {
    ensureSize(frame.quality);
    const SpectroFramePlan& plan = planner_.plan(frame);
    // The region is one texel wide, so its row stride is a single float. The upload precedes the
    // encoder check, so a frame that cannot be drawn still leaves its column in the ring.
    tex_->replaceRegion({static_cast<int>(plan.column), 0, 1, static_cast<int>(plan.values.size())}, 0,
                        plan.values.data(), 4);
    std::memcpy(rippleBuffer_->contents(), plan.ripples.data(), SpectrographPlanner::rippleBufferBytes);
    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) return;
    encoder->setRenderPipelineState(pipe_);
    encoder->setFragmentTexture(tex_, 0);
    encoder->setFragmentSamplerState(sampler_, 0);
    encoder->setFragmentBytes(&plan.u, sizeof plan.u, 0);
    encoder->setFragmentBuffer(rippleBuffer_, 0, 1);
    // No vertex buffer is bound; the vertex function has to derive the three corners itself.
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
}

} // namespace MirelumeApp
