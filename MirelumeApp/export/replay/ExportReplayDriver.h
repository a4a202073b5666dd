#pragma once
// Turns a finished take into a video file in the staging folder ($XDG_CACHE_HOME/Mirelume/Exports):
// its telemetry frames replayed off screen, each with the skin it was recorded with, on the fixed
// grid of 30 slots a second, written as H.264 with the take's audio moved by the clock anchor.
// Two passes feed the movie writer, video on "com.brackwell.orvane.export.video" (which also
// makes and uses the GPU device: a device belongs to its thread) and audio on
// "com.brackwell.orvane.export.audio"; their only shared state is the first-error box and the
// caller's cancel flag. `exportTake` blocks until the file is finished: call it from a thread
// other than the main thread. Once the writer has started, every failure removes the file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "OrvaneKit/export/ExportAudioPump.h"
#include "OrvaneKit/export/ExportChoices.h"
#include "OrvaneKit/export/ExportOutcome.h"
#include "OrvaneKit/recording/RecordingHandle.h"
#include "OrvaneKit/recording/VizRecordingFile.h"
#include "export/replay/OffscreenFrameRenderer.h"

namespace MirelumeApp {

using OrvaneKit::ExportCancelled;
using OrvaneKit::ExportError;
using OrvaneKit::ExportFailure;
using OrvaneKit::ExportResult;
using OrvaneKit::ExportSystemError;

class ExportReplayDriver {
public:
    using DeviceSource = std::function<std::unique_ptr<gpu::Device>()>;
    // Sees every picture as it is appended for a slot (tests compare them with the decoded file).
    using PictureTap =
        std::function<void(std::int64_t slot, const std::shared_ptr<const media::BgraPicture>&)>;

    struct Setup {
        DeviceSource deviceSource;                       // none: a headless device
        OffscreenFrameRenderer::RendererFactory factory; // none: VizRendererFactory::make
        PictureTap tap;
    };

    ExportReplayDriver() = default;
    explicit ExportReplayDriver(Setup setup) : setup_(std::move(setup)) {}

    // `isCancelled` is polled from both passes' threads; `progress` (0 to 1) is called on the video
    // pass's thread.
    ExportResult exportTake(const OrvaneKit::RecordingHandle& recording, VizSize resolution,
                            OrvaneKit::ExportContainerFormat format, std::function<bool()> isCancelled = {},
                            std::function<void(double)> progress = {}) const;

    // "Mirelume 2025-03-14 21.07 9F3A61C2.mp4" in the staging folder (made with its parents), with
    // " 2", " 3"… while a file of that name exists. Empty with `error` filled when the folder
    // cannot be made.
    static std::filesystem::path makeOutputURL(std::chrono::system_clock::time_point armedAt,
                                               const foundation::Uuid& takeID,
                                               OrvaneKit::ExportContainerFormat format, std::string* error);

private:
    Setup setup_;
};

} // namespace MirelumeApp
