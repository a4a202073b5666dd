/*
 * Feeds a movie writer from two sides, pictures drawn from recorded frames and sound from the
 * audio pump, each driven by repeated step() calls. The video pass keeps its place in members, so
 * a later call carries on between two slots of the same picture. A failure is stored in the shared
 * error box before end() counts the pass in the latch, so the waiting driver finds it there. Every
 * pass must reach end(), or that wait never returns.
 */
#include "export/replay/ExportPasses.h"

#include <algorithm>

#include "OrvaneKit/viz/WireSkinCode.h"
#include "export/replay/CanonicalTakeReplay.h"
#include "visualizers/gpu/VizPipelineCache.h"

namespace MirelumeApp {

void ExportErrorBox::store(ExportFailure failure) {
    std::lock_guard lock(mutex_);
    if (!stored_) stored_ = std::move(failure);
}

std::optional<ExportFailure> ExportErrorBox::stored() const {
    std::lock_guard lock(mutex_);
    return stored_;
}

void ExportPassLatch::passEnded() {
    std::lock_guard lock(mutex_);
    ++ended_;
    changed_.notify_all();
}

void ExportPassLatch::waitForBoth() {
    std::unique_lock lock(mutex_);
    // Testing the count covers passes that ended before the wait began as well as spurious
    // wakeups.
    changed_.wait(lock, [this] { return ended_ >= 2; });
}

// ---- video ----

bool ExportVideoPass::makeRenderer() {
    // Made on the first step rather than in the constructor, so that the device is created on the
    // video queue's thread.
    device_ = c_.setup.deviceSource ? c_.setup.deviceSource() : gpu::Device::makeHeadless();
    if (!device_) return false;
    auto library = VizMetalLibrary::make(*device_);
    if (!library) return false;
    renderer_ = OffscreenFrameRenderer::make(c_.resolution, *device_, std::move(library), c_.setup.factory);
    return renderer_ != nullptr;
}

void ExportVideoPass::releaseGpu() {
    picture_.reset();
    // The renderer only points at this device, so it has to go first.
    renderer_.reset();
    device_.reset();
}

void ExportVideoPass::end() {
    // Set first, so that a further readiness call returns at once; the latch comes last because
    // the driver may go on once both passes are counted.
    done_ = true;
    c_.writer.videoInput().markAsFinished();
    c_.latch.passEnded();
}

void ExportVideoPass::step() {
    if (done_) return;
    if (!renderer_ && !makeRenderer()) {
        c_.errors.store(ExportError{ExportError::Case::cannotCreateRenderer, std::nullopt});
        end();
        return;
    }
    auto& input = c_.writer.videoInput();
    while (input.isReadyForMoreMediaData()) {
        if (c_.isCancelled && c_.isCancelled()) {
            c_.errors.store(ExportCancelled{});
            end();
            return;
        }
        // endSlot_ is exclusive: with firstSlot 10 and slotCount 3 the same picture is appended at
        // 10, 11 and 12.
        if (picture_ && nextSlot_ < endSlot_) {
            if (!input.append(picture_, nextSlot_)) {
                const std::string text = c_.writer.error();
                c_.errors.store(ExportError{ExportError::Case::writerFailed,
                                            text.empty() ? std::nullopt : std::optional<std::string>(text)});
                end();
                return;
            }
            if (c_.setup.tap) c_.setup.tap(nextSlot_, picture_);
            ++nextSlot_;
            continue;
        }
        picture_.reset();
        std::optional<OrvaneKit::ExportFrameTimeline::Emission> emission;
        std::optional<OrvaneKit::VizWireFrame> toDraw;
        if (auto record = c_.reader.next()) {
            emission = c_.timeline.advance(static_cast<double>(record->senderTimestamp));
            // How long a frame lasts is known only when the next record arrives, so the frame
            // drawn is the one before the record just read. The first record has nothing before it
            // and only becomes pending.
            toDraw = std::move(pendingFrame_);
            pendingFrame_ = std::move(record);
            ++recordsRead_;
            if (c_.progress) c_.progress(std::min(static_cast<double>(recordsRead_) / c_.total, 1.0));
        } else {
            // The end, a cut or a record that does not decode: later records are never read.
            sourceDone_ = true;
            emission = c_.timeline.finish();
            toDraw = std::move(pendingFrame_);
            pendingFrame_.reset();
        }
        if (!emission || !toDraw) {
            // Once the last frame has been drawn nothing is pending, so the next round gets no
            // frame to draw and ends the pass here.
            if (sourceDone_) {
                end();
                return;
            }
            continue;
        }
        const auto skin =
            toDraw->skinCode ? OrvaneKit::skinID(*toDraw->skinCode) : OrvaneKit::VisualizerSkinID::cloud;
        const VizSize half{c_.resolution.width / 2.0, c_.resolution.height / 2.0};
        const VizFrameInput frame = CanonicalTakeReplay::reconstruct(
            *toDraw, emission->sceneTime, static_cast<float>(emission->sceneDelta), c_.resolution, half,
            OrvaneKit::VizQuality::ultra);
        if (auto picture = renderer_->renderFrame(frame, skin)) {
            picture_ = std::move(picture);
            nextSlot_ = emission->firstSlot;
            endSlot_ = emission->firstSlot + emission->slotCount;
        }
    }
}

// ---- audio ----

void ExportAudioPass::end() {
    done_ = true;
    writer_.audioInput().markAsFinished();
    latch_.passEnded();
}

void ExportAudioPass::step() {
    if (done_) return;
    if (isCancelled_ && isCancelled_()) {
        errors_.store(ExportCancelled{});
        end();
        return;
    }
    // With neither a failure nor the end reported, the pass stays open for the next readiness
    // call.
    const auto fed = pump_.feedWhileReady();
    if (fed.failure) {
        errors_.store(*fed.failure);
        end();
    } else if (fed.finished) {
        end();
    }
}

} // namespace MirelumeApp
