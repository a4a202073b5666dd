#include "visualizers/gpu/VizRendererPreparer.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "visualizers/gpu/VizRendererFactory.h"
#include "visualizers/gpu/VizShaderCheck.h"

namespace MirelumeApp {

using OrvaneKit::VisualizerSkinID;
using Failure = VizRendererPreparer::Prepared::Failure;

VizRendererPreparer::VizRendererPreparer(gpu::Device& host, Setup setup)
    : host_(host), setup_(std::move(setup)) {
    thread_ = std::thread([this] { run(); });
}

VizRendererPreparer::~VizRendererPreparer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    wake_.notify_all();
    thread_.join();
}

void VizRendererPreparer::request(VisualizerSkinID skin, VizSize drawableSize,
                                  OrvaneKit::VizQuality quality) {
    {
        std::lock_guard lock(mutex_);
        if (inHand_ == skin) {
            // Back to the skin in hand: whatever was asked after it is no longer wanted.
            waiting_.reset();
            return;
        }
        if ((waiting_ && waiting_->skin == skin) || (finished_ && finished_->skin == skin)) return;
        waiting_ = Request{skin, drawableSize, quality};
    }
    wake_.notify_all();
}

std::unique_ptr<VizRendererPreparer::Prepared> VizRendererPreparer::take() {
    std::lock_guard lock(mutex_);
    return std::move(finished_);
}

bool VizRendererPreparer::busy() const {
    std::lock_guard lock(mutex_);
    return waiting_ || inHand_ || finished_;
}

long long VizRendererPreparer::preflightRuns() const {
    std::lock_guard lock(mutex_);
    return preflightRuns_;
}

void VizRendererPreparer::run() {
    // The compiler's work gives way to the editor's thread when the cores are busy.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNiceness);
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
        if (stopping_) break;
        const Request request = *waiting_;
        waiting_.reset();
        inHand_ = request.skin;
        lock.unlock();
        std::unique_ptr<Prepared> prepared;
        try {
            prepared = prepare(request);
        } catch (...) {
            // A renderer that throws while it is built is one that failed to build.
            prepared = std::make_unique<Prepared>();
            prepared->skin = request.skin;
            prepared->failure = Failure::buildFailed;
        }
        // The host's thread takes the objects over: no context of theirs may stay current here.
        gpu::Device::releaseCurrentContext();
        lock.lock();
        inHand_.reset();
        // A result nobody took is stale by now; the newer one replaces it.
        std::unique_ptr<Prepared> stale = std::move(finished_);
        finished_ = std::move(prepared);
        lock.unlock();
        stale.reset();
        gpu::Device::releaseCurrentContext();
        lock.lock();
    }
    lock.unlock();
    // What only this thread used goes here, with its context.
    check_.reset();
    library_.reset();
    compileDevice_.reset();
    gpu::Device::releaseCurrentContext();
}

std::unique_ptr<VizRendererPreparer::Prepared> VizRendererPreparer::prepare(const Request& request) {
    auto prepared = std::make_unique<Prepared>();
    prepared->skin = request.skin;
    prepared->drawableSize = request.drawableSize;
    prepared->quality = request.quality;
    if (!compileDevice_) compileDevice_ = host_.makeSharing();
    if (!compileDevice_) {
        prepared->failure = Failure::noDevice;
        return prepared;
    }
    if (!libraryAttempted_) {
        libraryAttempted_ = true;
        library_ = setup_.library ? setup_.library(*compileDevice_) : VizMetalLibrary::make(*compileDevice_);
        // Without the default library the bundle skins fail their check, by name.
        check_ = std::make_unique<VizShaderCheck>(*compileDevice_, library_);
        // The inline-source skins still build over an empty library.
        if (!library_) library_ = compileDevice_->makeLibrary("");
    }
    if (!library_) {
        prepared->failure = Failure::noLibrary;
        return prepared;
    }
    if (!passed_.contains(request.skin)) {
        {
            std::lock_guard lock(mutex_);
            preflightRuns_ += 1;
        }
        if (auto message = check_->check(request.skin)) {
            prepared->failure = Failure::preflight;
            prepared->message = std::move(*message);
            return prepared;
        }
        passed_.insert(request.skin);
    }
    prepared->device = host_.makeSharing();
    if (!prepared->device) {
        prepared->failure = Failure::buildFailed;
        return prepared;
    }
    // The renderer's context stays current from its first call on (none other to switch back to).
    gpu::Device::releaseCurrentContext();
    prepared->cache = std::make_unique<VizPipelineCache>(*prepared->device, library_);
    const RendererFactory factory =
        setup_.factory ? setup_.factory : RendererFactory(&VizRendererFactory::make);
    prepared->renderer =
        factory(request.skin, *prepared->device, *prepared->cache, setup_.pixelFormat, setup_.replaySeed);
    if (!prepared->renderer) {
        prepared->failure = Failure::buildFailed;
        return prepared;
    }
    prepared->renderer->drawableSizeWillChange(request.drawableSize, request.quality);
    prepared->renderer->reset(OrvaneKit::VizResetReason::selected);
    warmUp(*prepared);
    return prepared;
}

void VizRendererPreparer::warmUp(Prepared& prepared) {
    // One frame into a target of the host's size and format: the driver generates the code of
    // every pass the skin draws now, not at the host's first frame.
    const int width = std::max(2, static_cast<int>(std::lround(prepared.drawableSize.width)));
    const int height = std::max(2, static_cast<int>(std::lround(prepared.drawableSize.height)));
    gpu::OffscreenTarget target(*prepared.device, width, height);
    auto commands = prepared.device->makeCommandBuffer();
    if (!target.valid() || !commands) return;
    gpu::RenderPassDescriptor pass;
    pass.colorAttachments[0] = {target.texture(),
                                0,
                                gpu::LoadAction::clear,
                                gpu::StoreAction::store,
                                {9.0 / 255.0, 10.0 / 255.0, 15.0 / 255.0, 1.0}};
    VizFrameInput frame;
    frame.dt = 1.0f / 60.0f;
    frame.drawableSize = prepared.drawableSize;
    frame.viewSize = prepared.drawableSize;
    frame.quality = prepared.quality;
    prepared.renderer->encode(*commands, pass, frame);
    commands->commit();
    commands->waitUntilCompleted();
    // Everything made and drawn here is complete before the host's context reads it.
    prepared.device->finish();
}

} // namespace MirelumeApp
