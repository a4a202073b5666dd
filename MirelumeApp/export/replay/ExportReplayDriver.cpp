/*
 * Runs one export from start to end on the calling thread: it picks a free file name, checks and
 * opens the audio, sets up the writer and the pump, then opens the telemetry and lets a video and
 * an audio pass feed the writer from two serial queues. The caller's thread sleeps on the latch
 * until both have ended, and only then reads the error box and finishes the movie. Failures before
 * the writer is asked to start return directly; from that point on they go through cleanUp.
 */
#include "export/replay/ExportReplayDriver.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "export/replay/ExportPasses.h"
#include "foundation/DateFormat.h"
#include "foundation/Folders.h"
#include "foundation/SerialQueue.h"

namespace MirelumeApp {

namespace fs = std::filesystem;
using OrvaneKit::ExportContainerFormat;

namespace {

// Whether the file can be opened at all; the system's text when not.
std::optional<std::string> unopenable(const fs::path& path) {
    // Really opening the file catches a missing file and missing rights alike, and errno still
    // holds the reason for the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    ::close(fd);
    return std::nullopt;
}

// A failed result carries an empty path, a successful one the path and no failure.
ExportResult failed(ExportFailure failure) { return {{}, std::move(failure)}; }

} // namespace

fs::path ExportReplayDriver::makeOutputURL(std::chrono::system_clock::time_point armedAt,
                                           const foundation::Uuid& takeID, ExportContainerFormat format,
                                           std::string* error) {
    const auto cache = foundation::Folders::cache();
    if (!cache) {
        if (error) *error = cache.error;
        return {};
    }
    const fs::path folder = cache.path / "Exports";
    if (!foundation::Folders::create(folder, error)) return {};
    const std::string base =
        "Mirelume " + foundation::formatDate(armedAt, "yyyy-MM-dd HH.mm") + " " + takeID.text().substr(0, 8);
    const std::string extension = "." + std::string(OrvaneKit::fileExtension(format));
    std::string candidate = base;
    // Makes the checks report errors by returning false instead of throwing, so a name that cannot
    // be examined counts as free.
    std::error_code ignored;
    // exists() follows links and would call a dangling link free, hence the second test. If
    // "X.mp4" is taken the next tries are "X 2.mp4" and "X 3.mp4".
    for (int n = 2; fs::exists(folder / (candidate + extension), ignored) ||
                    fs::is_symlink(folder / (candidate + extension), ignored);
         ++n)
        candidate = base + " " + std::to_string(n);
    return folder / (candidate + extension);
}

ExportResult ExportReplayDriver::exportTake(const OrvaneKit::RecordingHandle& recording, VizSize resolution,
                                            ExportContainerFormat format, std::function<bool()> isCancelled,
                                            std::function<void(double)> progress) const {
    // 1. Where the file goes.
    std::string error;
    const fs::path url = makeOutputURL(recording.armedAt, recording.id, format, &error);
    if (url.empty()) return failed(ExportSystemError{error});

    // 2. The take's audio, in a form the movie can hold.
    if (auto text = unopenable(recording.audioFileURL)) return failed(ExportSystemError{*text});
    auto source = OrvaneKit::openCafAudioSource(recording.audioFileURL, &error);
    const ExportFailure cannotOpenAudio = ExportError{ExportError::Case::cannotOpenAudio, std::nullopt};
    // One or two channels at 8000 to 192000 Hz, both ends included. The rate test is written as a
    // negated range so that NaN is refused too.
    if (!source || source->channels() < 1 || source->channels() > 2 ||
        !(source->sampleRate() >= 8000.0 && source->sampleRate() <= 192000.0))
        return failed(cannotOpenAudio);

    // 3. The writer and its inputs.
    media::MovieSettings settings;
    settings.container =
        format == ExportContainerFormat::mp4 ? media::MovieContainer::mp4 : media::MovieContainer::mov;
    settings.width = static_cast<int>(resolution.width);
    settings.height = static_cast<int>(resolution.height);
    // 0.2 bits per pixel at 30 frames a second: 1920 × 1080 gives 12,441,600 bits a second.
    settings.videoBitRate = static_cast<std::int64_t>(resolution.width * resolution.height * 30.0 * 0.2);
    // Rate and channel count have to be read here, because the source is moved into the pump
    // further down.
    settings.audioSampleRate = source->sampleRate();
    settings.audioChannels = source->channels();
    auto writer = media::MovieWriter::create(url, settings, &error);
    if (!writer) return failed(ExportError{ExportError::Case::cannotCreateWriter, std::nullopt});
    auto sink = OrvaneKit::movieAudioSink(writer->audioInput());
    // Seconds by which the audio started after the telemetry: offsets of 0.5 and 0.2 give 0.3, and
    // a negative value means the audio started first.
    const double shift =
        recording.clockAnchor.audioStartOffsetSeconds - recording.clockAnchor.telemetryStartOffsetSeconds;
    auto pump = OrvaneKit::ExportAudioPump::make(std::move(source), *sink, shift, &error);
    if (!pump) return failed(cannotOpenAudio);

    // Writing is cancelled before the file is removed, and an error from the removal is dropped so
    // that the caller gets the failure that led here.
    auto cleanUp = [&](ExportFailure failure) {
        writer->cancelWriting();
        std::error_code ignored;
        fs::remove(url, ignored);
        return failed(std::move(failure));
    };
    if (!writer->startWriting()) {
        // Nothing of the movie was written; a file the muxer may have opened goes too.
        const std::string text = writer->error();
        return cleanUp(
            ExportError{ExportError::Case::writerFailed, text.empty() ? std::nullopt : std::optional(text)});
    }

    // 4. From here on every failure removes the file.
    auto opened = OrvaneKit::VizRecordingFile::Reader::open(recording.telemetryFileURL);
    if (!opened) return cleanUp(opened.error());
    auto& reader = *opened.value();
    const auto span = reader.capturedSpanSeconds();
    // The second argument is false both when the reader gives no span and when the span is zero or
    // negative.
    OrvaneKit::ExportFrameTimeline timeline(30.0, span && *span > 0.0, 30.0);

    ExportErrorBox errors;
    ExportPassLatch latch;
    // The record count is raised to at least 1 because the pass divides by it for progress. The
    // error box and the latch are declared before the passes, which hold references to them.
    ExportVideoPass video({*writer, reader, timeline, resolution,
                           static_cast<double>(std::max<std::int64_t>(reader.frameCount(), 1)), isCancelled,
                           progress, setup_, errors, latch});
    ExportAudioPass audio(*writer, *pump, isCancelled, errors, latch);
    {
        // The queues live in a block of their own, so they are gone before the passes their
        // callbacks refer to.
        foundation::SerialQueue videoQueue("com.brackwell.orvane.export.video");
        foundation::SerialQueue audioQueue("com.brackwell.orvane.export.audio");
        writer->videoInput().requestMediaDataWhenReady(videoQueue, [&] { video.step(); });
        writer->audioInput().requestMediaDataWhenReady(audioQueue, [&] { audio.step(); });
        latch.waitForBoth();
        // The GPU device belongs to the video queue's thread.
        videoQueue.sync([&] { video.releaseGpu(); });
    }

    // Read only after both passes have ended, so a failure of either one is seen before the movie
    // is finished.
    if (auto failure = errors.stored()) return cleanUp(std::move(*failure));
    const auto finished = writer->finishWriting();
    if (!finished.completed)
        return cleanUp(ExportError{ExportError::Case::writerFailed,
                                   finished.error.empty() ? std::nullopt : std::optional(finished.error)});
    return {url, std::nullopt};
}

} // namespace MirelumeApp
