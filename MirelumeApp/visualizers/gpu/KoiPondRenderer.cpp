/*
 * Draws a koi pond in two passes per frame: the fish go into an offscreen half-float texture, then
 * one triangle samples that texture together with the ripple data into the caller's pass. The
 * planner works out each frame, and this code copies the plan's vertices and ripples into shared
 * buffers and encodes the draws. Patch data is copied only at construction and on reset. The fish
 * texture is made when a drawable size arrives, so frames encoded before that draw nothing.
 */
#include "visualizers/gpu/KoiPondRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"

namespace MirelumeApp {

namespace {

// Throws instead of returning null, so the copies through contents() elsewhere need no check of
// their own.
std::shared_ptr<gpu::Buffer> pondBuffer(gpu::Device& device, std::size_t bytes) {
    auto buffer = makeZeroedSharedBuffer(device, bytes);
    if (!buffer) throw VizError::textureAllocationFailed();
    return buffer;
}

} // namespace

KoiPondRenderer::KoiPondRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat)
    : device_(device) {
    // The fish are drawn over a cleared texture with straight alpha, so the texture ends up
    // holding premultiplied colour and coverage for the present pass to lay over the water.
    fishPipe_ =
        cache.renderPipeline("koi_fish", "koi_fish_v", "koi_fish_f", [](gpu::RenderPipelineDescriptor& d) {
            auto& c = d.colorAttachments[0];
            c.pixelFormat = gpu::PixelFormat::rgba16Float;
            c.blendingEnabled = true;
            c.rgbBlendOperation = gpu::BlendOperation::add;
            c.alphaBlendOperation = gpu::BlendOperation::add;
            c.sourceRGBBlendFactor = gpu::BlendFactor::sourceAlpha;
            // Alpha uses factor one so that coverage isn't multiplied by itself. White at alpha
            // 0.5 over the cleared texture gives colour 0.5 and alpha 0.5; a second such layer
            // gives 0.75 for both. With sourceAlpha here, the first layer would store alpha 0.25.
            c.sourceAlphaBlendFactor = gpu::BlendFactor::one;
            c.destinationRGBBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
            c.destinationAlphaBlendFactor = gpu::BlendFactor::oneMinusSourceAlpha;
        });
    presentPipe_ = cache.renderPipeline("koi_present", "koi_present_v", "koi_present_f",
                                        [pixelFormat](gpu::RenderPipelineDescriptor& d) {
                                            d.colorAttachments[0].pixelFormat = pixelFormat;
                                            d.colorAttachments[0].blendingEnabled = false;
                                        });
    sampler_ = makeLinearSampler(device);
    if (!sampler_) throw VizError::textureAllocationFailed();
    for (auto& b : vertexBuffers_) b = pondBuffer(device, KoiPondPlanner::vertexBufferBytes);
    patchBuffer_ = pondBuffer(device, KoiPondPlanner::patchBufferBytes);
    for (auto& b : rippleBuffers_) b = pondBuffer(device, KoiPondPlanner::rippleBufferBytes);
    // Must follow the allocation of patchBuffer_, which it writes into.
    writePatches();
}

void KoiPondRenderer::writePatches() {
    std::memcpy(patchBuffer_->contents(), planner_.patchBuffer().data(), KoiPondPlanner::patchBufferBytes);
}

void KoiPondRenderer::drawableSizeWillChange(VizSize size, OrvaneKit::VizQuality) {
    // The planner hears of every size, even when the texture edge stays the same and the method
    // returns early.
    planner_.drawableSizeWillChange(size);
    const int edge = KoiPondPlanner::fishTextureEdge(size);
    if (edge == fishTextureEdge_) return;
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba16Float;
    d.width = edge;
    d.height = edge;
    d.mipmapped = false;
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
    d.storageMode = gpu::StorageMode::privateStorage;
    // A failed creation leaves no texture (frames draw nothing) and a later size tries again.
    fishTexture_ = device_.makeTexture(d);
    // Storing 0 rather than the failed edge keeps the comparison above from treating that edge as
    // already allocated.
    fishTextureEdge_ = fishTexture_ ? edge : 0;
}

void KoiPondRenderer::reset(OrvaneKit::VizResetReason) {
    // The planner resets first because writePatches copies from its current patch data.
    planner_.reset();
    writePatches();
}

void KoiPondRenderer::encodeFishPass(gpu::CommandBuffer& commandBuffer, const KoiFramePlan& plan) {
    const auto& vertices = vertexBuffers_[static_cast<std::size_t>(plan.buffer)];
    // The length follows this frame's vertex count, which must fit in vertexBufferBytes.
    std::memcpy(vertices->contents(), plan.vertices.data(), plan.vertices.size() * sizeof(KoiVertex));
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {
        fishTexture_, 0, gpu::LoadAction::clear, gpu::StoreAction::store, {0, 0, 0, 0}};
    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) return;
    encoder->setRenderPipelineState(fishPipe_);
    encoder->setVertexBuffer(vertices, 0, 0);
    encoder->setFragmentBuffer(patchBuffer_, 0, 4);
    encoder->setFragmentBytes(&plan.fishU, sizeof plan.fishU, 3);
    // Every range is its own strip, so no triangles join neighbouring ranges: two ranges of 4
    // vertices give 2 + 2 triangles, where one strip of 8 would give 6. Only the record at index 2
    // changes between draws.
    for (const KoiDrawRange& range : plan.ranges) {
        const KoiDrawInfo info = KoiPondPlanner::drawInfo(range);
        encoder->setFragmentBytes(&info, sizeof info, 2);
        encoder->drawPrimitives(gpu::PrimitiveType::triangleStrip, range.start, range.count);
    }
    encoder->endEncoding();
}

void KoiPondRenderer::encodePresentPass(gpu::CommandBuffer& commandBuffer,
                                        const gpu::RenderPassDescriptor& pass, const KoiFramePlan& plan) {
    const auto& ripples = rippleBuffers_[static_cast<std::size_t>(plan.buffer)];
    // Unlike the vertices, ripples are copied at full buffer size, so the plan must always supply
    // that many bytes.
    std::memcpy(ripples->contents(), plan.ripples.data(), KoiPondPlanner::rippleBufferBytes);
    auto* encoder = commandBuffer.makeRenderCommandEncoder(pass);
    if (encoder == nullptr) return;
    encoder->setRenderPipelineState(presentPipe_);
    encoder->setFragmentTexture(fishTexture_, 0);
    encoder->setFragmentSamplerState(sampler_, 0);
    encoder->setFragmentBuffer(ripples, 0, 1);
    encoder->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    // No vertex buffer is bound, so the vertex function has to derive the three corners itself.
    encoder->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    encoder->endEncoding();
}

void KoiPondRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                             const VizFrameInput& frame) {
    if (!fishTexture_) return;
    const KoiFramePlan& plan = planner_.plan(frame);
    // The fish pass comes first because the present pass samples the texture it fills.
    encodeFishPass(commandBuffer, plan);
    encodePresentPass(commandBuffer, pass, plan);
}

} // namespace MirelumeApp
