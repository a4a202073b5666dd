#pragma once
// The two passes of a video export and what they share. The video pass reads the take's records,
// places them on the slot grid, draws each one record behind reading and appends its picture for
// every slot it covers; the audio pass runs the pump. Each pass ends exactly once (done, failed or
// cancelled), marks its input finished and tells the driver. Each runs only on its own queue.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "OrvaneKit/export/ExportFrameTimeline.h"
#include "export/replay/ExportReplayDriver.h"

namespace MirelumeApp {

// The first failure of either pass; later ones are dropped.
class ExportErrorBox {
public:
    void store(ExportFailure failure);
    std::optional<ExportFailure> stored() const;

private:
    mutable std::mutex mutex_;
    std::optional<ExportFailure> stored_;
};

// Counts the passes that have ended; the driver waits for both.
class ExportPassLatch {
public:
    void passEnded();
    void waitForBoth();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int ended_ = 0;
};

class ExportVideoPass {
public:
    struct Context {
        media::MovieWriter& writer;
        OrvaneKit::VizRecordingFile::Reader& reader;
        OrvaneKit::ExportFrameTimeline timeline;
        VizSize resolution;
        double total = 1.0; // records, for progress
        std::function<bool()> isCancelled;
        std::function<void(double)> progress;
        ExportReplayDriver::Setup setup;
        ExportErrorBox& errors;
        ExportPassLatch& latch;
    };
    explicit ExportVideoPass(Context context) : c_(std::move(context)) {}

    // One readiness request of the video input.
    void step();
    // Lets go of the renderer and the device, on the thread that made them.
    void releaseGpu();

private:
    bool makeRenderer();
    void end();

    Context c_;
    bool done_ = false;
    bool sourceDone_ = false;
    std::unique_ptr<gpu::Device> device_;
    std::unique_ptr<OffscreenFrameRenderer> renderer_;
    std::optional<OrvaneKit::VizWireFrame> pendingFrame_;
    std::shared_ptr<const media::BgraPicture> picture_;
    std::int64_t nextSlot_ = 0;
    std::int64_t endSlot_ = 0;
    std::int64_t recordsRead_ = 0;
};

class ExportAudioPass {
public:
    ExportAudioPass(media::MovieWriter& writer, OrvaneKit::ExportAudioPump& pump,
                    std::function<bool()> isCancelled, ExportErrorBox& errors, ExportPassLatch& latch)
        : writer_(writer), pump_(pump), isCancelled_(std::move(isCancelled)), errors_(errors), latch_(latch) {
    }
    void step();

private:
    void end();

    media::MovieWriter& writer_;
    OrvaneKit::ExportAudioPump& pump_;
    std::function<bool()> isCancelled_;
    ExportErrorBox& errors_;
    ExportPassLatch& latch_;
    bool done_ = false;
};

} // namespace MirelumeApp
