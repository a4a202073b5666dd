/*
 * Runs a take from arming to publication by driving a sound writer and a picture recorder against
 * one shared arm instant. A start that fails part-way leaves the session unarmed; one that
 * succeeds fills in the take's fields before raising the armed flag. While armed, a main-queue
 * timer refreshes the elapsed time and tries to save the clock anchor early. Stopping closes the
 * audio, then the telemetry, then writes the anchor from the offsets gathered during the take,
 * collecting problems as text instead of giving up at the first.
 */
#include "recording/QvRecordingSession.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "OrvaneKit/recording/PerformanceClockAnchor.h"
#include "OrvaneKit/recording/RecordingStore.h"
#include "foundation/Uuid.h"
#include "qv_viz.h"
#include "recording/HostMediaClock.h"

namespace MirelumeApp {

using namespace OrvaneKit;

namespace {

// The separator goes in only once there is text before it, so {"a", "b"} gives "a; b" and an empty
// list gives "".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += "; ";
        text += part;
    }
    return text;
}

// The file's birth time where the file system keeps one.
std::optional<std::chrono::system_clock::time_point> birthTime(const std::filesystem::path& path) {
    struct statx info {};
    // A successful call is not enough: the mask bit tells whether the file system really supplied
    // a birth time, and without it the field must not be used.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || !(info.stx_mask & STATX_BTIME))
        return std::nullopt;
    const auto since =
        std::chrono::seconds(info.stx_btime.tv_sec) + std::chrono::nanoseconds(info.stx_btime.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

} // namespace

QvRecordingSession::QvRecordingSession(void* recordingBuffer, QvTelemetryRecorder::SkinCodeLookup skinCodes)
    : buffer_(recordingBuffer), telemetryRecorder_(std::move(skinCodes)) {
    // The callback captures this and runs inside the recorder's offer, so the destructor clears it
    // again.
    telemetryRecorder_.onUnmappedSkin = [this](VisualizerSkinID skin) {
        lastError.set(unmappedSkinReport(skin));
    };
    // A folder that cannot be resolved is passed over here; start asks for it again and reports
    // the error then.
    if (auto folder = RecordingStore::editorTakeDirectoryURL())
        RecordingStore::purgeStaleTakes(std::chrono::system_clock::now(), takeMaxAgeSeconds,
                                        TakeFileSystem::standard(), *folder);
}

QvRecordingSession::~QvRecordingSession() {
    // An armed take is left as it is (the root view stops it when it disappears); only the timer
    // goes, so no tick finds the session gone.
    elapsedTimer_.cancel();
    telemetryRecorder_.onUnmappedSkin = nullptr;
}

std::string QvRecordingSession::unmappedSkinReport(VisualizerSkinID skin) {
    return "This visualizer skin cannot be recorded (" + std::string(rawValue(skin)) +
           "): no wire code, so this take is capturing audio only.";
}

// Runs before isArmed is raised, so a failed start leaves nothing for stop to undo. The previous
// take's lastTakeURL stays published.
void QvRecordingSession::failStart(const std::string& description) {
    audioWriter_.reset();
    armInstant_.reset();
    lastError.set("Recording could not start: " + description);
}

void QvRecordingSession::start() {
    if (isArmed.get()) return;
    if (!buffer_) return;
    // Taken before any file is opened or the ring is switched on, because both the audio and the
    // frame offsets are measured from this instant.
    const double arm = hostMediaClockSeconds();

    auto folder = RecordingStore::editorTakeDirectoryURL();
    if (!folder) return failStart(folder.error().message);
    auto urls = RecordingStore::makeTakeURLs(*folder);
    if (!urls) return failStart(urls.error().message);

    auto writer = QvRecordingAudioWriter::make(buffer_, nullptr, audioTiming_);
    const double ringRate = qv_recording_sample_rate(buffer_);
    // A ring that reports a rate of 0 or less has the file opened at 48000 Hz instead.
    const double rate = ringRate > 0.0 ? ringRate : fallbackSampleRate;
    if (auto failure = writer->start(urls->audioFileURL, rate)) return failStart(*failure);

    if (auto failure = telemetryRecorder_.start(urls->telemetryFileURL, arm)) {
        writer->stop(); // closes the audio file (it stays on disk) and switches the ring off
        return failStart(failure->description());
    }

    audioWriter_ = std::move(writer);
    armInstant_ = arm;
    takeAudioURL_ = urls->audioFileURL;
    anchorWritten_ = false;
    lastTakeDroppedFrames.set(std::nullopt);
    // Cleared before arming, so any error found here at stop was raised during this take, such as
    // the unmapped skin report.
    lastError.set(std::nullopt);
    lastTakeURL.set(std::nullopt);
    startedAt_ = std::chrono::steady_clock::now();
    // Raised after the take's fields are in place, so an observer reacting to it does not meet the
    // previous take's results.
    isArmed.set(true);
    startElapsedTimer();
}

void QvRecordingSession::startElapsedTimer() {
    elapsedClock.elapsed.set(0.0);
    // The handle belongs to the session, so no tick outlives it.
    elapsedTimer_ = foundation::MainQueue::main().startTimer(elapsedTickSeconds, [this] { onElapsedTick(); });
}

void QvRecordingSession::onElapsedTick() {
    // The steady clock keeps the displayed time from jumping when the system's wall clock is
    // adjusted.
    if (startedAt_)
        elapsedClock.elapsed.set(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - *startedAt_).count());
    // Both offsets known: put the anchor on disk now, so a crash later keeps the take exportable.
    if (!anchorWritten_ && armInstant_ && takeAudioURL_) {
        const double firstPush = qv_recording_first_push_time(buffer_);
        const auto firstFrame = telemetryRecorder_.firstFrameOffsetSeconds();
        if (firstPush > 0.0 && firstFrame) {
            const PerformanceClockAnchor anchor = clockAnchor(*armInstant_, firstPush, *firstFrame);
            // write returns an error on failure and nothing on success, hence the negation: a
            // failed save leaves the flag false and the next tick, 0.2 s later, tries again.
            anchorWritten_ = !anchor.write(PerformanceClockAnchor::sidecarURL(*takeAudioURL_));
        }
    }
}

void QvRecordingSession::stop() {
    if (!isArmed.get()) return;
    isArmed.set(false);
    if (!audioWriter_) return; // armed from outside the recorder: nothing was written
    elapsedTimer_.cancel();
    // The ring's count is compared with its value at the start of the take: 120 then and 150 now
    // means 30 frames lost in this one.
    const std::uint64_t dropped = qv_recording_dropped_frames(buffer_) - audioWriter_->droppedAtStart();
    const double firstPush = qv_recording_first_push_time(buffer_);
    const auto audioURL = audioWriter_->stop();

    std::vector<std::string> problems;
    if (const std::string failure = audioWriter_->writeFailure(); !failure.empty())
        problems.push_back("its audio file could not be written completely (" + failure +
                           "), so part of its audio is missing");
    if (audioWriter_->sampleRateChanged())
        problems.push_back(
            "the host changed its sample rate during it, so its audio ends where the change happened");
    const auto telemetry = telemetryRecorder_.stop();
    if (telemetry.closeError)
        problems.push_back("the telemetry file did not close cleanly, so this take may be truncated (" +
                           telemetry.closeError->description() + ")");
    // The telemetry is already closed here, but its first frame offset outlives the recorder's
    // stop, which this call relies on.
    for (auto& problem : writeClockAnchor(armInstant_, firstPush, audioURL))
        problems.push_back(std::move(problem));

    audioWriter_.reset();
    startedAt_.reset();
    armInstant_.reset();
    takeAudioURL_.reset();
    lastTakeDroppedFrames.set(dropped > 0 ? std::optional<std::uint64_t>(dropped) : std::nullopt);
    if (!problems.empty()) {
        // An error reported during the take is kept and extended, giving "<earlier error> Also: a;
        // b.", so the later problems do not hide it.
        if (lastError.get()) {
            lastError.set(*lastError.get() + " Also: " + joined(problems) + ".");
        } else {
            lastError.set("This take: " + joined(problems) + ".");
        }
    }
    lastTakeURL.set(audioURL);
}

// Returns one reason at most, the first that applies, or an empty list once the anchor is saved.
// It writes even if a tick has already done so. With the arm at 100.0 and the first push at
// 100.35, the audio offset is 0.35; the frame offset is already relative to the arm.
std::vector<std::string>
QvRecordingSession::writeClockAnchor(std::optional<double> armInstant, double firstPushHostTime,
                                     const std::optional<std::filesystem::path>& audioURL) {
    if (!armInstant || !audioURL)
        return {"it produced no audio file, so it has no clock anchor and cannot be synced to video"};
    if (!(firstPushHostTime > 0.0))
        return {"no audio ever reached it (is the host transport running?), so it has no clock anchor and "
                "cannot be "
                "synced to video"};
    const auto firstFrame = telemetryRecorder_.firstFrameOffsetSeconds();
    if (!firstFrame)
        return {"no visualizer frames reached it, so it has no clock anchor and cannot be synced to video"};
    const PerformanceClockAnchor anchor = clockAnchor(*armInstant, firstPushHostTime, *firstFrame);
    if (auto failure = anchor.write(PerformanceClockAnchor::sidecarURL(*audioURL)))
        return {"its clock anchor could not be saved (" + failure->message +
                "), so it cannot be synced to video"};
    return {};
}

TakeResult<RecordingHandle, QvExportError>
QvRecordingSession::recordingHandle(const std::filesystem::path& audioURL) {
    auto anchor = PerformanceClockAnchor::read(PerformanceClockAnchor::sidecarURL(audioURL));
    if (!anchor) return QvExportError{};
    std::filesystem::path telemetry = audioURL;
    // The telemetry file is found by name alone: same folder and stem as the audio, with the
    // extension .vizrec. Renaming one without the other breaks the pair.
    telemetry.replace_extension("vizrec");
    const auto armedAt = birthTime(audioURL).value_or(std::chrono::system_clock::now());
    // The identifier is random, so two handles made for the same take do not share one.
    return RecordingHandle{audioURL, telemetry, *anchor, armedAt, foundation::Uuid::random()};
}

} // namespace MirelumeApp
