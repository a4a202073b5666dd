/*
 * Moves a take's audio from the recording ring to the recorder in batches, on a queue of its own.
 * start arms the recorder, switches the ring on and starts a timer, whose ticks drain the ring
 * until it is empty; stop drains the rest and ends the file. Once the timer runs, the batch
 * buffers, the frame count and the rate flag belong to the queue, so other threads reach them
 * through sync.
 */
#include "recording/QvRecordingAudioWriter.h"

#include <algorithm>

#include "qv_viz.h"

namespace MirelumeApp {

std::shared_ptr<QvRecordingAudioWriter>
QvRecordingAudioWriter::make(void* ring, std::shared_ptr<OrvaneKit::PerformanceAudioRecorder> recorder,
                             Timing timing) {
    if (!recorder) recorder = OrvaneKit::PerformanceAudioRecorder::make();
    return std::shared_ptr<QvRecordingAudioWriter>(
        new QvRecordingAudioWriter(ring, std::move(recorder), timing));
}

QvRecordingAudioWriter::QvRecordingAudioWriter(void* ring,
                                               std::shared_ptr<OrvaneKit::PerformanceAudioRecorder> recorder,
                                               Timing timing)
    : queue_("com.brackwell.mirelume.recording.audio", "rec.audio"), recorder_(std::move(recorder)),
      ring_(ring), timing_(timing) {}

QvRecordingAudioWriter::~QvRecordingAudioWriter() {
    // On the queue, so no firing runs at the same time (unless this is the queue's own thread).
    if (queue_.isCurrent()) {
        // The timer's callback may hold the last reference, and the destructor then runs on the
        // queue itself.
        timer_.cancel();
    } else {
        queue_.sync([this] { timer_.cancel(); });
    }
}

std::optional<std::string> QvRecordingAudioWriter::start(const std::filesystem::path& url,
                                                         double sampleRate) {
    // Arming comes first, so on failure the ring and the writer's own state are untouched.
    if (auto failure = recorder_->arm(url, {sampleRate, 2})) return failure;
    sampleRate_ = sampleRate;
    scratchL_.assign(batchFrames, 0.0f);
    scratchR_.assign(batchFrames, 0.0f);
    scratchBuffer_.emplace(sampleRate, 2, batchFrames);
    framesWritten_ = 0;
    rateChanged_ = false;
    ringRateAtStart_ = qv_recording_sample_rate(ring_);
    droppedAtStart_ = qv_recording_dropped_frames(ring_);
    // The ring drops what it held and forgets its first push: the next block the audio thread
    // pushes is frame 0 of the file.
    qv_recording_set_enabled(ring_, true);
    std::weak_ptr<QvRecordingAudioWriter> weak = weak_from_this();
    auto timer =
        queue_.startTimer(timing_.firstSeconds, timing_.periodSeconds, timing_.leewaySeconds, [weak] {
            if (auto self = weak.lock()) self->onTick();
        });
    // The timer may fire before this line; storing it on the queue keeps the assignment apart from
    // the ticks and from other uses of timer_.
    queue_.sync([&] { timer_ = std::move(timer); });
    return std::nullopt;
}

void QvRecordingAudioWriter::onTick() {
    // The plug-in's rate publication switches the ring off: the rest of the take gets no audio.
    if (qv_recording_sample_rate(ring_) != ringRateAtStart_) rateChanged_ = true;
    drainToEmpty();
}

void QvRecordingAudioWriter::tick() {
    queue_.sync([this] {
        if (timer_.active()) onTick();
    });
}

void QvRecordingAudioWriter::drainToEmpty() {
    while (drainAndIngest(batchFrames) > 0) {
    }
}

std::int64_t QvRecordingAudioWriter::drainAndIngest(int maxFrames) {
    // The buffer exists from start to stop, so a drain outside a take does nothing.
    if (!scratchBuffer_ || maxFrames < 1) return 0;
    const int n =
        qv_recording_drain(ring_, scratchL_.data(), scratchR_.data(), std::min(maxFrames, batchFrames));
    if (n < 1) return 0;
    OrvaneKit::PcmBuffer& batch = *scratchBuffer_;
    batch.frameLength = n;
    std::copy_n(scratchL_.begin(), n, batch.channels[0].begin());
    std::copy_n(scratchR_.begin(), n, batch.channels[1].begin());
    // The count before the addition is the position of the batch's first frame: drains of 100 and
    // 60 frames go in at 0 and 100, and leave the count at 160.
    recorder_->ingest(batch, static_cast<double>(framesWritten_));
    framesWritten_ += n;
    return n;
}

std::optional<std::filesystem::path> QvRecordingAudioWriter::stop() {
    std::optional<std::filesystem::path> url;
    // One block on the queue, so no tick falls between the steps. The last drain needs the scratch
    // buffer and an armed recorder, so both are let go after it.
    queue_.sync([&] {
        timer_.cancel();
        if (qv_recording_sample_rate(ring_) != ringRateAtStart_) rateChanged_ = true;
        drainToEmpty();
        qv_recording_set_enabled(ring_, false);
        scratchBuffer_.reset();
        url = recorder_->stop();
    });
    return url;
}

std::int64_t QvRecordingAudioWriter::framesWritten() {
    std::int64_t frames = 0;
    // The count changes on the queue, so reading it there waits for a running drain and gives a
    // total of whole batches.
    queue_.sync([&] { frames = framesWritten_; });
    return frames;
}

bool QvRecordingAudioWriter::sampleRateChanged() {
    bool changed = false;
    queue_.sync([&] { changed = rateChanged_; });
    return changed;
}

} // namespace MirelumeApp
