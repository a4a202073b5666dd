#include "visualizers/gpu/HarmonographRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/VizAdditiveBlend.h"

namespace MirelumeApp {

namespace {

std::shared_ptr<gpu::Texture> makeTrail(gpu::Device& device, int edge) {
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba16Float;
    d.width = edge;
    d.height = edge;
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
    d.storageMode = gpu::StorageMode::privateStorage;
    return device.makeTexture(d);
}

gpu::RenderPassDescriptor passOn(const std::shared_ptr<gpu::Texture>& texture, gpu::LoadAction load) {
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {texture, 0, load, gpu::StoreAction::store, {0, 0, 0, 0}};
    return pass;
}

} // namespace

HarmonographRenderer::HarmonographRenderer(gpu::Device& device, VizPipelineCache& cache,
                                           gpu::PixelFormat pixelFormat)
    : device_(device) {
    const auto additive = [](gpu::PixelFormat format) {
        return [format](gpu::RenderPipelineDescriptor& d) { additiveWithAlpha(d, format); };
    };
    constexpr auto trail = gpu::PixelFormat::rgba16Float;
    decayPipe_ = cache.renderPipeline("harmonograph_decay", "harmonograph_fs_v", "harmonograph_decay_f",
                                      [](gpu::RenderPipelineDescriptor& d) {
                                          d.colorAttachments[0].pixelFormat = trail;
                                          d.colorAttachments[0].blendingEnabled = false;
                                      });
    corePipe_ = cache.renderPipeline("harmonograph_core", "harmonograph_beam_v", "harmonograph_beam_f_core",
                                     additive(trail));
    haloPipe_ = cache.renderPipeline("harmonograph_halo", "harmonograph_beam_v", "harmonograph_beam_f_halo",
                                     additive(trail));
    presentPipe_ = cache.renderPipeline("harmonograph_present", "harmonograph_fs_v", "harmonograph_present_f",
                                        additive(pixelFormat));
    liveCorePipe_ = cache.renderPipeline("harmonograph_live_core", "harmonograph_live_v",
                                         "harmonograph_beam_f_core", additive(pixelFormat));
    liveHaloPipe_ = cache.renderPipeline("harmonograph_live_halo", "harmonograph_live_v",
                                         "harmonograph_beam_f_halo", additive(pixelFormat));
    sampler_ = makeLinearSampler(device);
    if (!sampler_) throw VizError::textureAllocationFailed();
    for (auto& b : vbuf_) {
        b = makeZeroedSharedBuffer(device, HarmonographPlanner::pointBufferBytes);
        if (!b) throw VizError::textureAllocationFailed();
    }
    ensureTextures(OrvaneKit::VizQuality::high);
}

void HarmonographRenderer::ensureTextures(OrvaneKit::VizQuality quality) {
    const int edge = HarmonographPlanner::trailEdge(quality);
    if (edge == planner_.currentEdge() && tex_[0] && tex_[1]) return;
    auto a = makeTrail(device_, edge), b = makeTrail(device_, edge);
    if (!a || !b) return; // the old pair stays, if there is one
    tex_ = {a, b};
    cur_ = 0;
    planner_.allocated(edge);
}

void HarmonographRenderer::drawBeams(gpu::RenderCommandEncoder& encoder,
                                     const std::vector<HarmonographBeamDraw>& draws,
                                     const std::shared_ptr<gpu::Buffer>& points,
                                     const HarmonographViewU* view) {
    for (const auto& d : draws) {
        switch (d.pipe) {
            case HarmonographPipe::core:
                encoder.setRenderPipelineState(corePipe_);
                break;
            case HarmonographPipe::halo:
                encoder.setRenderPipelineState(haloPipe_);
                break;
            case HarmonographPipe::liveCore:
                encoder.setRenderPipelineState(liveCorePipe_);
                break;
            case HarmonographPipe::liveHalo:
                encoder.setRenderPipelineState(liveHaloPipe_);
                break;
        }
        // The points are read by vertex index from the buffer's start: the draw's first vertex
        // selects the figure, so no binding offset has to meet the storage alignment.
        encoder.setVertexBuffer(points, 0, 0);
        encoder.setVertexBytes(&d.u, sizeof d.u, 1);
        encoder.setFragmentBytes(&d.u, sizeof d.u, 1);
        if (view != nullptr) encoder.setVertexBytes(view, sizeof *view, 2);
        encoder.drawPrimitives(d.lineStrip ? gpu::PrimitiveType::lineStrip : gpu::PrimitiveType::point,
                               d.first, d.count);
    }
}

void HarmonographRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                                  const VizFrameInput& frame) {
    ensureTextures(frame.quality);
    if (!tex_[0] || !tex_[1]) return;
    const int next = 1 - cur_;
    const HarmonographFramePlan& plan = planner_.plan(frame);
    const auto& points = vbuf_[static_cast<std::size_t>(plan.pointBuffer)];
    std::memcpy(points->contents(), plan.points.data(), plan.points.size() * sizeof(HarmonographPoint));
    if (plan.clearTrails)
        for (const auto& t : tex_)
            if (auto* clear = commandBuffer.makeRenderCommandEncoder(passOn(t, gpu::LoadAction::clear)))
                clear->endEncoding();
    const auto& target = tex_[static_cast<std::size_t>(next)];
    if (auto* fade = commandBuffer.makeRenderCommandEncoder(passOn(target, gpu::LoadAction::dontCare))) {
        fade->setRenderPipelineState(decayPipe_);
        fade->setFragmentTexture(tex_[static_cast<std::size_t>(cur_)], 0);
        fade->setFragmentSamplerState(sampler_, 0);
        fade->setFragmentBytes(&plan.decay, sizeof plan.decay, 0);
        fade->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        fade->endEncoding();
    }
    if (auto* beams = commandBuffer.makeRenderCommandEncoder(passOn(target, gpu::LoadAction::load))) {
        drawBeams(*beams, plan.beams, points, nullptr);
        beams->endEncoding();
    }
    cur_ = next;
    auto* present = commandBuffer.makeRenderCommandEncoder(pass);
    if (present == nullptr) return;
    present->setRenderPipelineState(presentPipe_);
    present->setFragmentTexture(tex_[static_cast<std::size_t>(cur_)], 0);
    present->setFragmentSamplerState(sampler_, 0);
    present->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    present->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    drawBeams(*present, plan.live, points, &plan.view);
    present->endEncoding();
}

} // namespace MirelumeApp
