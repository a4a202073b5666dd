/*
 * Moves audio batches from the calling thread to a CAF file through one serial queue. ingest
 * checks and copies a batch, then queues write; arm, stop and the two getters run synchronously on
 * the same queue, so each sees the effect of batches queued before it. That order takes the place
 * of a lock around the file, the stopped flag, the failure text and the frame count.
 */
#include "OrvaneKit/recording/PerformanceAudioRecorder.h"

#include "media/CafWriter.h"

namespace OrvaneKit {

PerformanceAudioRecorder::PerformanceAudioRecorder()
    : queue_("com.brackwell.mirelume.performanceaudiorecorder", "perf.audio.rec") {}

PerformanceAudioRecorder::~PerformanceAudioRecorder() = default;

std::optional<std::string> PerformanceAudioRecorder::arm(const std::filesystem::path& url, Format format) {
    std::optional<std::string> failure;
    queue_.sync([&] {
        std::string error;
        auto file = media::CafWriter::create(url, format.sampleRate, format.channels, &error);
        if (!file) {
            failure = error.empty() ? "the audio file cannot be created" : error;
            return;
        }
        // Reached only once the new file exists, so a failed arm leaves the previous file, its
        // count and its failure text untouched.
        file_ = std::move(file);
        isStopped_ = false;
        writeFailure_.clear();
        framesOnDisk_ = 0;
    });
    return failure;
}

void PerformanceAudioRecorder::ingest(const PcmBuffer& buffer, double /*sampleTime*/) {
    if (buffer.frameLength < 0 || buffer.frameLength > buffer.frameCapacity) return;
    auto copy = std::make_shared<PcmBuffer>();
    copy->sampleRate = buffer.sampleRate;
    copy->frameCapacity = buffer.frameCapacity;
    copy->frameLength = buffer.frameLength;
    copy->channels.reserve(buffer.channels.size());
    // Copies the used frames only: with 512 of 4096 used, each copied channel holds 512 floats,
    // fewer than the copy's frameCapacity.
    for (const auto& channel : buffer.channels)
        copy->channels.emplace_back(channel.begin(), channel.begin() + buffer.frameLength);
    // A weak reference keeps queued batches from prolonging the recorder's life; those still
    // waiting when it is gone are dropped.
    std::weak_ptr<PerformanceAudioRecorder> weak = weak_from_this();
    queue_.async([weak, copy] {
        if (auto self = weak.lock()) self->write(*copy);
    });
}

void PerformanceAudioRecorder::write(const PcmBuffer& batch) {
    if (isStopped_ || !file_) return;
    // A mono batch for a stereo file is skipped without setting writeFailure_.
    if (batch.channelCount() != file_->channels()) return;
    std::vector<const float*> channels;
    for (const auto& channel : batch.channels) channels.push_back(channel.data());
    file_->append(channels, batch.frameLength);
    framesOnDisk_ = file_->framesWritten();
    if (writeFailure_.empty()) writeFailure_ = file_->firstError();
}

std::optional<std::filesystem::path> PerformanceAudioRecorder::stop() {
    std::optional<std::filesystem::path> url;
    queue_.sync([&] {
        if (file_) {
            url = file_->close();
            file_.reset();
        }
        isStopped_ = true;
    });
    return url;
}

std::string PerformanceAudioRecorder::writeFailure() {
    std::string failure;
    queue_.sync([&] { failure = writeFailure_; });
    return failure;
}

std::int64_t PerformanceAudioRecorder::framesOnDisk() {
    std::int64_t frames = 0;
    queue_.sync([&] { frames = framesOnDisk_; });
    return frames;
}

} // namespace OrvaneKit
