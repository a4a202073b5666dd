/*
 * Builds a picture that accumulates over frames and shows it. Each encode fades the current trace
 * into the other texture, deposits the frame's stamps there, makes that texture current, then
 * draws the paper, the trace and the live stroke into the view's pass. The planner supplies the
 * points and the uniform values, while cur_ and nextBuffer_ track which texture and which buffer
 * come next. The swap has to come before the present, or the view would show the older trace.
 */
#include "visualizers/gpu/RosetteRenderer.h"

#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/VizAdditiveBlend.h"
#include "visualizers/gpu/VizGpuPasses.h"

namespace MirelumeApp {

namespace {

// Four half floats make 8 bytes a pixel, so an edge of 1024 would take 8 MiB for each texture.
// Both usages are needed because the two textures take turns as source and target of the fade.
std::shared_ptr<gpu::Texture> makeTrace(gpu::Device& device, int edge) {
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba16Float;
    d.width = edge;
    d.height = edge;
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
    d.storageMode = gpu::StorageMode::privateStorage;
    return device.makeTexture(d);
}

// A null view leaves slot 2 unset: deposits into the trace pass none, the live draws do.
void stamps(gpu::RenderCommandEncoder& encoder, const std::shared_ptr<gpu::RenderPipelineState>& pipe,
            const std::shared_ptr<gpu::Buffer>& points, const RosetteStampU& u, gpu::PrimitiveType type,
            int first, int count, const RosetteViewU* view) {
    if (count <= 0) return;
    encoder.setRenderPipelineState(pipe);
    // The points are read by vertex index from the buffer's start: the draw's first vertex picks
    // the resting dot, so no binding offset has to meet the storage alignment.
    encoder.setVertexBuffer(points, 0, 0);
    encoder.setVertexBytes(&u, sizeof u, 1);
    encoder.setFragmentBytes(&u, sizeof u, 1);
    if (view != nullptr) encoder.setVertexBytes(view, sizeof *view, 2);
    encoder.drawPrimitives(type, first, count);
}

} // namespace

RosetteRenderer::RosetteRenderer(gpu::Device& device, VizPipelineCache& cache, gpu::PixelFormat pixelFormat)
    : device_(device) {
    const auto trace = gpu::PixelFormat::rgba16Float;
    // Opaque pipelines replace what the target holds (the decay and the paper); the additive ones
    // below add to it (the stamps, the live stroke and the present).
    const auto opaque = [](gpu::PixelFormat format) {
        return [format](gpu::RenderPipelineDescriptor& d) {
            d.colorAttachments[0].pixelFormat = format;
            d.colorAttachments[0].blendingEnabled = false;
        };
    };
    const auto additive = [](gpu::PixelFormat format) {
        return [format](gpu::RenderPipelineDescriptor& d) { additiveWithAlpha(d, format); };
    };
    decayPipe_ =
        cache.renderPipeline("rosette_decay", "harmonograph_fs_v", "harmonograph_decay_f", opaque(trace));
    haloPipe_ = cache.renderPipeline("rosette_halo", "harmonograph_beam_v", "harmonograph_beam_f_halo",
                                     additive(trace));
    bgPipe_ = cache.renderPipeline("rosette_bg", "harmonograph_fs_v", "rosette_bg_f", opaque(pixelFormat));
    presentPipe_ = cache.renderPipeline("rosette_present", "harmonograph_fs_v", "harmonograph_present_f",
                                        additive(pixelFormat));
    liveCorePipe_ = cache.renderPipeline("rosette_live_core", "harmonograph_live_v",
                                         "harmonograph_beam_f_core", additive(pixelFormat));
    liveHaloPipe_ = cache.renderPipeline("rosette_live_halo", "harmonograph_live_v",
                                         "harmonograph_beam_f_halo", additive(pixelFormat));
    sampler_ = makeLinearSampler(device);
    if (!sampler_) throw VizError::textureAllocationFailed();
    for (auto& b : vbuf_) {
        b = makeZeroedSharedBuffer(device, RosettePlanner::stampBufferBytes);
        if (!b) throw VizError::textureAllocationFailed();
    }
    ensureTextures(OrvaneKit::VizQuality::high);
}

void RosetteRenderer::ensureTextures(OrvaneKit::VizQuality quality) {
    const int edge = RosettePlanner::accumEdge(quality);
    if (edge == planner_.currentEdge() && tex_[0] && tex_[1]) return;
    // Both textures are made before either member changes, so a failure never leaves a mixed pair.
    // tex_ and the planner then stay untouched and the next call tries again.
    auto a = makeTrace(device_, edge), b = makeTrace(device_, edge);
    if (!a || !b) return; // the old pair stays, if there is one
    tex_ = {a, b};
    cur_ = 0;
    planner_.allocated(edge);
}

void RosetteRenderer::encode(gpu::CommandBuffer& commandBuffer, const gpu::RenderPassDescriptor& pass,
                             const VizFrameInput& frame) {
    ensureTextures(frame.quality);
    if (!tex_[0] || !tex_[1]) return;
    const int next = 1 - cur_;
    const RosetteFramePlan& plan = planner_.plan(frame);
    const auto& points = vbuf_[static_cast<std::size_t>(nextBuffer_)];
    // The index runs 0, 1, 2, 0, so a buffer is written again only three planned frames later.
    nextBuffer_ = (nextBuffer_ + 1) % stampBuffersInFlight;
    std::memcpy(points->contents(), plan.points.data(), plan.points.size() * sizeof(RosettePoint));
    // The clear is encoded ahead of the fade, which reads the current trace; a pass with no draws
    // is enough, since its load action does the clearing.
    if (plan.clearTraces)
        for (const auto& t : tex_)
            if (auto* clear = commandBuffer.makeRenderCommandEncoder(passOn(t, gpu::LoadAction::clear)))
                clear->endEncoding();
    const auto& target = tex_[static_cast<std::size_t>(next)];
    // The old contents need not be loaded: the opaque fade writes over the whole texture.
    if (auto* fade = commandBuffer.makeRenderCommandEncoder(passOn(target, gpu::LoadAction::dontCare))) {
        fade->setRenderPipelineState(decayPipe_);
        fade->setFragmentTexture(tex_[static_cast<std::size_t>(cur_)], 0);
        fade->setFragmentSamplerState(sampler_, 0);
        fade->setFragmentBytes(&plan.decay, sizeof plan.decay, 0);
        fade->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        fade->endEncoding();
    }
    if (auto* deposit = commandBuffer.makeRenderCommandEncoder(passOn(target, gpu::LoadAction::load))) {
        const auto point = gpu::PrimitiveType::point;
        // The resting dot is the point just past the stroke: with 200 stamps, 0 to 199 are the
        // stroke and 200 is the dot. It is drawn even when stampCount is 0, so plan.points needs
        // one entry more than the stamp count.
        stamps(*deposit, haloPipe_, points, plan.restingDot, point, plan.stampCount, 1, nullptr);
        stamps(*deposit, haloPipe_, points, plan.halo, point, 0, plan.stampCount, nullptr);
        stamps(*deposit, haloPipe_, points, plan.core, point, 0, plan.stampCount, nullptr);
        deposit->endEncoding();
    }
    // Swapped before the view's encoder is asked for, so the trace moves on even when that encoder
    // is null.
    cur_ = next;
    auto* drawable = commandBuffer.makeRenderCommandEncoder(pass);
    if (drawable == nullptr) return;
    drawable->setRenderPipelineState(bgPipe_);
    drawable->setFragmentBytes(&plan.paper, sizeof plan.paper, 0);
    drawable->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    drawable->setRenderPipelineState(presentPipe_);
    drawable->setFragmentTexture(tex_[static_cast<std::size_t>(cur_)], 0);
    drawable->setFragmentSamplerState(sampler_, 0);
    drawable->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    drawable->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
    stamps(*drawable, liveHaloPipe_, points, plan.liveHalo, gpu::PrimitiveType::point, 0, plan.stampCount,
           &plan.view);
    stamps(*drawable, liveCorePipe_, points, plan.liveLine, gpu::PrimitiveType::lineStrip, 0, plan.stampCount,
           &plan.view);
    stamps(*drawable, liveHaloPipe_, points, plan.liveDots, gpu::PrimitiveType::point, 0, plan.stampCount,
           &plan.view);
    drawable->endEncoding();
}

} // namespace MirelumeApp
