/*
 * Keeps a fading trail of beam figures in two square textures and composites it onto the drawable.
 * Each frame the planner supplies points, draws and uniforms; the current trail is decayed into
 * the other texture, the new beams are added there, and the two swap roles. The present pass then
 * shades the ellipse the trail can occupy and adds the live beams in the same encoder. Points and
 * the reach record go into shared buffers chosen by the plan's rotation index, and the textures
 * must exist before the planner is asked for a frame.
 */
#include "visualizers/gpu/HarmonographRenderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "visualizers/VizError.h"
#include "visualizers/gpu/FieldSkinResources.h"
#include "visualizers/gpu/VizAdditiveBlend.h"
#include "visualizers/gpu/VizGpuPasses.h"

namespace MirelumeApp {

namespace {

constexpr int presentFanTriangles = 32; // harmonograph_present_v's fan around the centre

// Both usages are needed because each texture of the pair is sampled in one frame and rendered
// into in the next. Private storage keeps the CPU out, so emptying a trail takes a render pass.
// Returns null when the device cannot make it.
std::shared_ptr<gpu::Texture> makeTrail(gpu::Device& device, int edge) {
    gpu::TextureDescriptor d;
    d.pixelFormat = gpu::PixelFormat::rgba16Float;
    d.width = edge;
    d.height = edge;
    d.usage = gpu::TextureUsage::shaderRead | gpu::TextureUsage::renderTarget;
    d.storageMode = gpu::StorageMode::privateStorage;
    return device.makeTexture(d);
}

} // namespace

HarmonographRenderer::HarmonographRenderer(gpu::Device& device, VizPipelineCache& cache,
                                           gpu::PixelFormat pixelFormat)
    : device_(device) {
    // The format is captured by value, so the returned callback does not depend on the factory's
    // parameter, which is gone once the call returns.
    const auto additive = [](gpu::PixelFormat format) {
        return [format](gpu::RenderPipelineDescriptor& d) { additiveWithAlpha(d, format); };
    };
    constexpr auto trail = gpu::PixelFormat::rgba16Float;
    // Blending is off: the faded trail replaces the target's texels, while the other pipelines
    // here add to theirs.
    decayPipe_ = cache.renderPipeline("harmonograph_decay", "harmonograph_fs_v", "harmonograph_decay_f",
                                      [](gpu::RenderPipelineDescriptor& d) {
                                          d.colorAttachments[0].pixelFormat = trail;
                                          d.colorAttachments[0].blendingEnabled = false;
                                      });
    corePipe_ = cache.renderPipeline("harmonograph_core", "harmonograph_beam_v", "harmonograph_beam_f_core",
                                     additive(trail));
    haloPipe_ = cache.renderPipeline("harmonograph_halo", "harmonograph_beam_v", "harmonograph_beam_f_halo",
                                     additive(trail));
    // The present shades only the ellipse the figures are confined to (harmonograph_present_v).
    presentPipe_ = cache.renderPipeline("harmonograph_present", "harmonograph_present_v",
                                        "harmonograph_present_f", additive(pixelFormat));
    // Same fragment functions as the trail's core and halo, but with a vertex function of their
    // own and the drawable's pixel format, so a live pipeline belongs in the present pass and the
    // other two in the trail pass.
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
    for (auto& b : reachBuf_) {
        b = makeZeroedSharedBuffer(device, sizeof(std::array<float, 4>));
        if (!b) throw VizError::textureAllocationFailed();
    }
    ensureTextures(OrvaneKit::VizQuality::high);
}

// Makes the trail pair match the quality's edge, doing nothing when it already does. The planner
// hears of a new edge only after both textures exist, so a failed attempt leaves the recorded edge
// unchanged and the next call tries again.
void HarmonographRenderer::ensureTextures(OrvaneKit::VizQuality quality) {
    const int edge = HarmonographPlanner::trailEdge(quality);
    if (edge == planner_.currentEdge() && tex_[0] && tex_[1]) return;
    auto a = makeTrail(device_, edge), b = makeTrail(device_, edge);
    if (!a || !b) return; // the old pair stays, if there is one
    tex_ = {a, b};
    cur_ = 0;
    planner_.allocated(edge);
}

// Shared by the trail pass, which passes a null view, and the present pass, which passes the
// plan's view for slot 2. The caller's encoder must suit the pipelines the draws name. Slots 0 to
// 2 are used here, leaving the reach in slot 3 alone.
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
    // Leaves before planning, so the planner does not advance on a frame without textures.
    if (!tex_[0] || !tex_[1]) return;
    const int next = 1 - cur_;
    const HarmonographFramePlan& plan = planner_.plan(frame);
    const auto& points = vbuf_[static_cast<std::size_t>(plan.pointBuffer)];
    std::memcpy(points->contents(), plan.points.data(), plan.points.size() * sizeof(HarmonographPoint));
    // The passes contain no draws; their clear load action does the work. Both textures are
    // emptied, since the fade below reads one and writes the other.
    if (plan.clearTrails)
        for (const auto& t : tex_)
            if (auto* clear = commandBuffer.makeRenderCommandEncoder(passOn(t, gpu::LoadAction::clear)))
                clear->endEncoding();
    const auto& target = tex_[static_cast<std::size_t>(next)];
    // A pass cannot sample the texture it renders to, hence the pair: with cur_ at 0, texture 0 is
    // read and texture 1 written. The old contents need no loading because the unblended draw
    // replaces them.
    if (auto* fade = commandBuffer.makeRenderCommandEncoder(passOn(target, gpu::LoadAction::dontCare))) {
        fade->setRenderPipelineState(decayPipe_);
        fade->setFragmentTexture(tex_[static_cast<std::size_t>(cur_)], 0);
        fade->setFragmentSamplerState(sampler_, 0);
        fade->setFragmentBytes(&plan.decay, sizeof plan.decay, 0);
        fade->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3);
        fade->endEncoding();
    }
    // Loading keeps the faded trail, which the beams are then added to.
    if (auto* beams = commandBuffer.makeRenderCommandEncoder(passOn(target, gpu::LoadAction::load))) {
        drawBeams(*beams, plan.beams, points, nullptr);
        beams->endEncoding();
    }
    cur_ = next;
    // Where the trail can hold anything: the clip ellipse of every frame since the trail was last
    // cleared (a resize can leave older figures outside the new one), six trail texels wider (a
    // halo's radius and the present's filtering), in NDC as the present maps figure space.
    const auto radii = HarmonographPlanner::clipRadii(planner_.style(), frame.drawableSize);
    // Starts again from this frame's radii after a clear; otherwise each axis only grows. Radii of
    // 1.0 by 0.6 followed by 0.8 by 0.9 give 1.0 by 0.9.
    if (plan.clearTrails || !reachKnown_) reachRadii_ = radii;
    reachKnown_ = true;
    reachRadii_ = {std::max(reachRadii_[0], radii[0]), std::max(reachRadii_[1], radii[1])};
    // One texel spans 4 / edge in figure space, so at an edge of 1024 the six texels come to 24 /
    // 1024, about 0.023.
    const float margin = 6.0f * 4.0f / static_cast<float>(planner_.currentEdge());
    const float aspect = plan.present.aspect;
    // Shrinks the longer side of the drawable so the figure keeps its proportions: an aspect of 2
    // gives 0.5 and 1, an aspect of 0.5 gives 1 and 0.5.
    const float shorterX = aspect >= 1.0f ? 1.0f / aspect : 1.0f, shorterY = aspect >= 1.0f ? 1.0f : aspect;
    const auto& reach = reachBuf_[static_cast<std::size_t>(plan.pointBuffer)];
    *static_cast<std::array<float, 4>*>(reach->contents()) = {
        (reachRadii_[0] + margin) * plan.present.fit * shorterX,
        (reachRadii_[1] + margin) * plan.present.fit * shorterY, 0, 0};
    auto* present = commandBuffer.makeRenderCommandEncoder(pass);
    if (present == nullptr) return;
    present->setRenderPipelineState(presentPipe_);
    present->setVertexBuffer(reach, 0, 3);
    present->setFragmentTexture(tex_[static_cast<std::size_t>(cur_)], 0);
    present->setFragmentSamplerState(sampler_, 0);
    present->setFragmentBytes(&plan.present, sizeof plan.present, 0);
    // Three vertices for each fan triangle, 96 in all.
    present->drawPrimitives(gpu::PrimitiveType::triangle, 0, 3 * presentFanTriangles);
    // Drawn after the trail in the same pass, so the live figures add to it on the drawable and
    // never enter the trail textures.
    drawBeams(*present, plan.live, points, &plan.view);
    present->endEncoding();
}

} // namespace MirelumeApp
