/*
 * Each call to step runs one frame along the same path: find or build the current skin's renderer,
 * tell it of a new size or quality, fit the off-screen target, then encode and commit. A renderer
 * comes either from the build inside ensureRenderer or from the background preparer through
 * adoptPrepared, and both end in install. Failures have two levels: failSkin blocks one skin and
 * leaves the others usable, while failFatally stops the host for good. Renderers and targets
 * depend on a device, so the order of their release matters throughout.
 */
#include "visualizers/gpu/QvVizHostCore.h"

#include <cmath>
#include <utility>

#include "visualizers/gpu/VizRendererFactory.h"

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;
using OrvaneKit::VizQuality;

// setup_ is declared before feed_, so the move is complete when feed_ reads the engine and buffer
// from it. Without a device the host still exists, but every step returns undrawn and placeholder
// gives the message.
QvVizHostCore::QvVizHostCore(Setup setup, QvVizDiagnostics& diagnostics, double now)
    : setup_(std::move(setup)), diagnostics_(diagnostics), feed_(setup_.engine, setup_.analysisBuffer) {
    feedProbe_.windowStart = now;
    device_ = setup_.device ? setup_.device() : nullptr;
    if (!device_) {
        failFatally(kNoDevice);
        return;
    }
    // The callback keeps a raw pointer and sits in diagnostics that this host does not own, so the
    // destructor has to clear it before device_ goes.
    gpu::Device* device = device_.get();
    diagnostics_.deviceAllocatedBytes = [device] {
        return static_cast<std::uint64_t>(device->currentAllocatedSize());
    };
    if (setup_.prepareInBackground)
        preparer_ = std::make_unique<VizRendererPreparer>(
            *device_, VizRendererPreparer::Setup{setup_.factory, setup_.library, setup_.replaySeed,
                                                 gpu::PixelFormat::bgra8Unorm});
}

QvVizHostCore::~QvVizHostCore() {
    diagnostics_.deviceAllocatedBytes = nullptr;
    // Renderers and targets hold the device's resources: they go before it.
    renderer_.reset();
    target_.reset();
    preparedParts_.reset();
    preparer_.reset();
    preflight_.reset();
    cache_.reset();
    metalLibrary_.reset();
}

std::optional<std::string> QvVizHostCore::placeholder() const {
    if (fatalMessage_) return fatalMessage_;
    if (auto found = failedSkins_.find(skinID_); found != failedSkins_.end()) return found->second;
    return std::nullopt;
}

void QvVizHostCore::setSkin(VisualizerSkinID skin) {
    if (skin == skinID_) return;
    skinID_ = skin;
    diagnostics_.skinChangeCount += 1;
    diagnostics_.skinName = std::string(OrvaneKit::rawValue(skin));
    diagnostics_.updateOverlayText();
    if (fatalFailure_) return;
    tearDownRenderer();
    // A skin that already failed never reaches a new request, so a flag left true would make step
    // return early and keep the old picture instead of clearing it for the placeholder.
    preparing_ = false;
}

// The renderer goes before preparedParts_, which holds the device and cache it was built with. A
// target on the host's own device is kept for the next skin.
void QvVizHostCore::tearDownRenderer() {
    if (renderer_) diagnostics_.rendererTeardownCount += 1;
    renderer_.reset();
    if (preparedParts_) {
        // The target drawn with the prepared renderer's device goes with it.
        if (targetDevice_ == preparedParts_->device.get()) target_.reset();
        preparedParts_.reset();
    }
    activeRendererID_.reset();
    lastNotifiedSize_ = {};
    lastNotifiedQuality_.reset();
}

void QvVizHostCore::failSkin(VisualizerSkinID skin, std::string message) {
    failedSkins_[skin] = std::move(message); // never retried while this host lives
    tearDownRenderer();
    diagnostics_.skinFailureCount += 1;
    diagnostics_.updateOverlayText();
}

// The first failure wins: later calls return before they can replace its message. device_ is kept,
// so the diagnostics callback still has a valid pointer.
void QvVizHostCore::failFatally(std::string message) {
    if (fatalFailure_) return;
    fatalFailure_ = true;
    fatalMessage_ = std::move(message);
    tearDownRenderer();
    preparer_.reset();
    preparing_ = false;
    preflight_.reset();
    cache_.reset();
    metalLibrary_.reset();
    preflightPassed_.clear();
    target_.reset();
}

// A null result has three meanings that step tells apart: fatalFailure_ set, preparing_ set, or a
// failed skin, for which the frame is only cleared.
VizRenderer* QvVizHostCore::ensureRenderer(VizSize drawableSize, VizQuality quality) {
    if (renderer_ && activeRendererID_ == skinID_) return renderer_.get();
    if (fatalFailure_ || failedSkins_.contains(skinID_) || !device_) return nullptr;
    if (preparer_) return adoptPrepared(drawableSize, quality);
    if (!cache_) {
        if (!metalLibraryAttempted_) {
            metalLibraryAttempted_ = true;
            metalLibrary_ = setup_.library ? setup_.library(*device_) : VizMetalLibrary::make(*device_);
        }
        auto library = metalLibrary_ ? metalLibrary_ : device_->makeLibrary("");
        if (!library) {
            failFatally(kNoLibrary);
            return nullptr;
        }
        cache_ = std::make_unique<VizPipelineCache>(*device_, library);
        // Without the default library the bundle skins fail their check, by name.
        preflight_ = std::make_unique<VizShaderCheck>(*device_, metalLibrary_);
    }
    // One check per skin is enough: a pass is remembered here and a failure in failedSkins_, which
    // stops the skin further up.
    if (!preflightPassed_.contains(skinID_)) {
        preflightRuns_ += 1;
        if (auto message = preflight_->check(skinID_)) {
            failSkin(skinID_, kUnavailablePrefix + *message);
            return nullptr;
        }
        preflightPassed_.insert(skinID_);
    }
    const RendererFactory factory =
        setup_.factory ? setup_.factory : RendererFactory(&VizRendererFactory::make);
    auto renderer = factory(skinID_, *device_, *cache_, gpu::PixelFormat::bgra8Unorm, setup_.replaySeed);
    if (!renderer) {
        failSkin(skinID_, kBuildFailed);
        return nullptr;
    }
    // The renderer hears the same size and quality that install records, so the syncGeometry later
    // in this step sends nothing twice.
    renderer->drawableSizeWillChange(drawableSize, quality);
    install(std::move(renderer), drawableSize, quality);
    renderer_->reset(OrvaneKit::VizResetReason::selected);
    return renderer_.get();
}

void QvVizHostCore::install(std::unique_ptr<VizRenderer> renderer, VizSize drawableSize, VizQuality quality) {
    diagnostics_.rendererBuildCount += 1;
    diagnostics_.updateOverlayText();
    // The teardown clears the active ID and the notified size and quality, so it has to run before
    // they are set.
    tearDownRenderer();
    renderer_ = std::move(renderer);
    activeRendererID_ = skinID_;
    lastNotifiedSize_ = drawableSize;
    lastNotifiedQuality_ = quality;
}

// Takes finished results until one matches the current skin. If none does, it asks for one and
// returns null; step comes back here each frame, so the request is repeated with the latest size
// until a result arrives.
VizRenderer* QvVizHostCore::adoptPrepared(VizSize drawableSize, VizQuality quality) {
    using Failure = VizRendererPreparer::Prepared::Failure;
    while (auto prepared = preparer_->take()) {
        // A skin chosen and left again before it was ready is dropped here.
        if (prepared->skin != skinID_) continue;
        preparing_ = false;
        switch (prepared->failure) {
            case Failure::none:
                break;
            case Failure::noDevice:
                // The driver gives no second context: skins are built in the frame instead.
                preparer_.reset();
                return ensureRenderer(drawableSize, quality);
            case Failure::noLibrary:
                failFatally(kNoLibrary);
                return nullptr;
            case Failure::preflight:
                failSkin(skinID_, kUnavailablePrefix + prepared->message);
                return nullptr;
            case Failure::buildFailed:
                failSkin(skinID_, kBuildFailed);
                return nullptr;
        }
        std::unique_ptr<VizRenderer> renderer = std::move(prepared->renderer);
        // Made for the size and quality of its request; the geometry sync tells it of any change.
        install(std::move(renderer), prepared->drawableSize, prepared->quality);
        // Stored only after install, whose teardown resets preparedParts_: the other order would
        // destroy the device and cache under the new renderer.
        preparedParts_ = std::move(prepared);
        return renderer_.get();
    }
    preparer_->request(skinID_, drawableSize, quality);
    preparing_ = true;
    return nullptr;
}

// For example, a renderer prepared for 800 by 600 and adopted when the view is 1024 by 768 gets
// one call, then none until a value changes.
void QvVizHostCore::syncGeometry(VizSize drawableSize, VizQuality quality) {
    if (!renderer_) return;
    if (drawableSize == lastNotifiedSize_ && lastNotifiedQuality_ == quality) return;
    lastNotifiedSize_ = drawableSize;
    lastNotifiedQuality_ = quality;
    // A quality change resizes the renderer's resources but does not start it afresh.
    renderer_->drawableSizeWillChange(drawableSize, quality);
}

gpu::Device& QvVizHostCore::drawDevice() {
    return preparedParts_ && preparedParts_->device ? *preparedParts_->device : *device_;
}

bool QvVizHostCore::prepareTarget(int width, int height) {
    gpu::Device& device = drawDevice();
    if (target_ && targetDevice_ != &device) {
        target_.reset();
        // The context the next frames draw with stays current on this thread between calls (a
        // context left current would be switched to and back around every call).
        gpu::Device::releaseCurrentContext();
    }
    if (!target_) {
        target_ = std::make_unique<gpu::OffscreenTarget>(device, width, height);
        targetDevice_ = &device;
        // A target that fails is dropped, so the next frame tries again.
        if (!target_->valid()) {
            target_.reset();
            return false;
        }
        return true;
    }
    if (target_->width() == width && target_->height() == height) return true;
    return target_->resize(width, height);
}

// Returns undrawn at the first thing that fails, and counts a frame only once both the target and
// the command buffer exist. The negated size comparison also refuses a NaN side.
QvVizHostCore::FrameResult QvVizHostCore::step(VizSize drawableSize, VizSize viewSize, VizQuality quality,
                                               const VizTouchState& touch, double now) {
    FrameResult result;
    if (fatalFailure_ || !device_) return result;
    // A side of one pixel or less is a view not laid out yet: no frame, no renderer.
    if (!(drawableSize.width > 1.0) || !(drawableSize.height > 1.0)) return result;

    VizRenderer* renderer = ensureRenderer(drawableSize, quality);
    // ensureRenderer itself can fail fatally and release the target; going on would make a new
    // one.
    if (fatalFailure_) return result;
    // The last picture stays shown until the new skin's renderer draws its first frame.
    if (!renderer && preparing_) return result;
    syncGeometry(drawableSize, quality);

    // lround takes halves away from zero, so 640.5 becomes 641; sides above 1.0 give at least 1.
    const int width = static_cast<int>(std::lround(drawableSize.width));
    const int height = static_cast<int>(std::lround(drawableSize.height));
    if (!prepareTarget(width, height)) return result;
    auto commands = drawDevice().makeCommandBuffer();
    if (!commands) return result;
    diagnostics_.frameCount += 1;

    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target_->texture(),
                                0,
                                gpu::LoadAction::clear,
                                gpu::StoreAction::store,
                                {9.0 / 255.0, 10.0 / 255.0, 15.0 / 255.0, 1.0}};
    if (renderer) {
        feed_.wantsStageScopes =
            skinID_ == VisualizerSkinID::signalFlow || (recording_ != nullptr && recording_->armed());
        VizFrameInput frame = feed_.makeFrame(quality, drawableSize, viewSize, touch, now);
        if (setup_.feedProbe) {
            if (auto line = feedProbe_.note(frame, now); line && setup_.probeSink) setup_.probeSink(*line);
        }
        renderer->encode(*commands, pass, frame);
        diagnostics_.drawCallCount += 1;
        if (recording_ && recording_->armed()) recording_->offer(frame, skinID_);
        result.frame = std::move(frame);
    } else if (auto* encoder = commands->makeRenderCommandEncoder(pass)) {
        // Only the clear colour: the placeholder is painted over it.
        encoder->endEncoding();
    }
    commands->commit();
    result.drawn = true;
    return result;
}

// False while there is no target, as before the first drawn frame or after a fatal failure.
bool QvVizHostCore::readback(void* out, std::size_t bytesPerRow) {
    return target_ && target_->readback(out, bytesPerRow);
}

} // namespace MirelumeApp
