/*
 * Turns one frame input into a finished picture: it finds or makes the skin's renderer, takes a
 * picture from the pool, draws into a single reused offscreen target, waits for the GPU and copies
 * the pixels out. Renderers are made on first use and kept in a map by skin, so their state
 * carries over from frame to frame. The map also holds the cloud fallback, and setting a replay
 * seed empties it, so a seed belongs before the first frame of a replay.
 */
#include "export/replay/OffscreenFrameRenderer.h"

#include <cmath>

#include "visualizers/gpu/CloudVizRenderer.h"
#include "visualizers/gpu/VizRendererFactory.h"

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;

namespace {

constexpr gpu::PixelFormat kFormat = gpu::PixelFormat::bgra8Unorm;

int pixels(double side) {
    // Zero stands for an unusable side, which covers NaN, infinity, anything below 1 and anything
    // above 65536. Fractions are cut off, so 1080.9 becomes 1080.
    return std::isfinite(side) && side >= 1.0 && side <= 65536.0 ? static_cast<int>(side) : 0;
}

} // namespace

std::unique_ptr<OffscreenFrameRenderer>
OffscreenFrameRenderer::make(VizSize resolution, RendererFactory factory, CloudMaker cloudMaker) {
    if (pixels(resolution.width) <= 0 || pixels(resolution.height) <= 0) return nullptr;
    auto device = gpu::Device::makeHeadless();
    if (!device) return nullptr;
    auto library = VizMetalLibrary::make(*device);
    if (!library) return nullptr;
    auto renderer = make(resolution, *device, std::move(library), std::move(factory), std::move(cloudMaker));
    // Moving the pointer leaves the device itself where it is, so the renderer's device_ stays
    // valid.
    if (renderer) renderer->ownedDevice_ = std::move(device);
    return renderer;
}

std::unique_ptr<OffscreenFrameRenderer> OffscreenFrameRenderer::make(VizSize resolution, gpu::Device& device,
                                                                     std::shared_ptr<gpu::Library> library,
                                                                     RendererFactory factory,
                                                                     CloudMaker cloudMaker) {
    if (pixels(resolution.width) <= 0 || pixels(resolution.height) <= 0 || !library) return nullptr;
    std::unique_ptr<OffscreenFrameRenderer> renderer(new OffscreenFrameRenderer(
        resolution, device, std::move(library), std::move(factory), std::move(cloudMaker)));
    // The constructor cannot report failure, so the pool and the target are checked here before
    // the object is handed out.
    if (!renderer->pool_.valid() || !renderer->target_->valid()) return nullptr;
    return renderer;
}

// Members are initialised in the order they are declared, so width_ and height_ must stay ahead of
// pool_ and target_, which are built from them. An empty factory or cloud maker is replaced by the
// default here, so later calls need no check.
OffscreenFrameRenderer::OffscreenFrameRenderer(VizSize resolution, gpu::Device& device,
                                               std::shared_ptr<gpu::Library> library, RendererFactory factory,
                                               CloudMaker cloudMaker)
    : device_(&device), resolution_(resolution), width_(pixels(resolution.width)),
      height_(pixels(resolution.height)), pool_(width_, height_),
      target_(std::make_unique<gpu::OffscreenTarget>(device, width_, height_)),
      pipelineCache_(std::make_unique<VizPipelineCache>(device, std::move(library))),
      factory_(factory ? std::move(factory) : RendererFactory(&VizRendererFactory::make)),
      cloudMaker_(cloudMaker ? std::move(cloudMaker)
                             : CloudMaker([](gpu::Device& d, gpu::PixelFormat f, std::uint64_t seed) {
                                   return std::unique_ptr<VizRenderer>(CloudVizRenderer::make(d, f, seed));
                               })) {}

OffscreenFrameRenderer::~OffscreenFrameRenderer() {
    // Skin renderers and pipelines go before the device they were made on.
    renderers_.clear();
    // An owned device outlives this body and the other members, because ownedDevice_ is declared
    // first and so destroyed last.
    pipelineCache_.reset();
    target_.reset();
}

// Run once on each new renderer before its first frame: it learns the drawable size, then starts
// from a reset state.
void OffscreenFrameRenderer::prepare(VizRenderer& renderer) const {
    renderer.drawableSizeWillChange(resolution_, OrvaneKit::VizQuality::ultra);
    renderer.reset(OrvaneKit::VizResetReason::selected);
}

// Tries the kept renderer, then the factory, then a cloud already in the map, then a new cloud.
// The map owns the result, so the pointer holds only until prepareDeterministicReplay clears it.
// Null means that nothing can draw the skin.
VizRenderer* OffscreenFrameRenderer::ensureRenderer(VisualizerSkinID skin) {
    if (auto found = renderers_.find(skin); found != renderers_.end()) return found->second.get();
    if (auto made = factory_(skin, *device_, *pipelineCache_, kFormat, replaySeed_)) {
        prepare(*made);
        return (renderers_[skin] = std::move(made)).get();
    }
    if (skin == VisualizerSkinID::cloud) return nullptr;
    // The fallback lives under the cloud skin only, so the refused skin is asked for again.
    if (auto cloud = renderers_.find(VisualizerSkinID::cloud); cloud != renderers_.end())
        return cloud->second.get();
    // During a seeded replay the fallback gets the same seed as the skin renderers; otherwise it
    // gets a fresh one.
    auto fallback =
        cloudMaker_(*device_, kFormat, replaySeed_ ? *replaySeed_ : VizRendererFactory::freshSeed());
    if (!fallback) return nullptr;
    prepare(*fallback);
    return (renderers_[VisualizerSkinID::cloud] = std::move(fallback)).get();
}

// The pointer from ensureRenderer may be the fallback, so the answer comes from the map, where a
// refused skin has no entry. Asking also makes and keeps the renderer.
bool OffscreenFrameRenderer::resolvesOwnRenderer(VisualizerSkinID skin) {
    ensureRenderer(skin);
    return renderers_.count(skin) != 0;
}

void OffscreenFrameRenderer::prepareDeterministicReplay(std::uint64_t seed) {
    replaySeed_ = seed;
    renderers_.clear();
}

std::shared_ptr<media::BgraPicture> OffscreenFrameRenderer::renderFrame(const VizFrameInput& frame,
                                                                        VisualizerSkinID skin) {
    VizRenderer* renderer = ensureRenderer(skin);
    if (!renderer) return nullptr;
    // From here on an early return drops the picture, which puts it back in the pool by itself.
    auto picture = pool_.take();
    if (!picture) return nullptr;
    auto commands = device_->makeCommandBuffer();
    if (!commands) return nullptr;
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target_->texture(), 0, gpu::LoadAction::clear, gpu::StoreAction::store,
                                clearColor};
    // The clear of its own: a renderer that encodes nothing still leaves the clear colour.
    if (auto* clear = commands->makeRenderCommandEncoder(pass)) clear->endEncoding();
    // The renderer gets the same pass description, whose load action is still clear.
    renderer->encode(*commands, pass, frame);
    commands->commit();
    // The pixels may be read back only after the GPU has finished. Rows are packed without
    // padding, so a width of 512 means 2048 bytes a row.
    commands->waitUntilCompleted();
    if (!target_->readback(picture->pixels.data(), static_cast<std::size_t>(width_) * 4u)) return nullptr;
    return picture;
}

} // namespace MirelumeApp
