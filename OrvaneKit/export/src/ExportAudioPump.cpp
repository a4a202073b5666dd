/*
 * Moves a take's audio from a source to a sink in blocks, shifted in time to line up with the
 * video. The feeding call runs while the sink accepts data: it fetches a block, drops whatever
 * falls before position zero, and appends the rest at its shifted position. One prepared block is
 * held in the pending fields between those two steps. Positions are counted in samples from the
 * frames read, so rounding does not build up from block to block.
 */
#include "OrvaneKit/export/ExportAudioPump.h"

#include <cmath>

namespace OrvaneKit {

namespace {

// Seconds to a whole count at `perSecond`, nearest (halves away from zero); 0 for what is not a
// number or does not fit far within 64 bits.
std::int64_t nearest(double seconds, double perSecond) {
    const double value = std::round(seconds * perSecond);
    if (!std::isfinite(value) || std::fabs(value) > 1.0e15) return 0;
    return static_cast<std::int64_t>(value);
}

} // namespace

std::unique_ptr<ExportAudioPump> ExportAudioPump::make(std::unique_ptr<ExportAudioSource> source,
                                                       ExportAudioSink& sink, double shiftSeconds,
                                                       std::string* error) {
    if (!source) {
        if (error) *error = "no audio source";
        return nullptr;
    }
    const int channels = source->channels();
    const double rate = source->sampleRate();
    // The rate test is written as a negated range so that a NaN rate is refused too.
    if (channels < 1 || channels > 2 || !(rate >= 8000.0 && rate <= 192000.0)) {
        if (error)
            *error = "the take's audio cannot go into a movie (" + std::to_string(channels) +
                     " channels at " + std::to_string(rate) + " Hz)";
        return nullptr;
    }
    return std::unique_ptr<ExportAudioPump>(new ExportAudioPump(std::move(source), sink, shiftSeconds));
}

ExportAudioPump::ExportAudioPump(std::unique_ptr<ExportAudioSource> source, ExportAudioSink& sink,
                                 double shiftSeconds)
    : source_(std::move(source)), sink_(sink) {
    shiftTicks_ = nearest(shiftSeconds, shiftTicksPerSecond);
    // The sample shift comes from the already rounded tick shift, not from the raw seconds, so
    // both describe the same offset.
    shiftSamples_ = nearest(static_cast<double>(shiftTicks_) / shiftTicksPerSecond, source_->sampleRate());
    const auto channels = static_cast<std::size_t>(source_->channels());
    buffers_.assign(channels, std::vector<float>(static_cast<std::size_t>(blockFrames)));
    for (auto& buffer : buffers_) {
        // These pointers stay valid because the buffers are not resized after this point.
        writable_.push_back(buffer.data());
        readable_.push_back(buffer.data());
    }
}

ExportAudioPump::FeedResult ExportAudioPump::feedWhileReady() {
    while (sink_.isReadyForMoreMediaData()) {
        if (!hasPending_ && !nextRetimed()) {
            // No block means either the end or a read error, and only the source's failure text
            // tells them apart.
            if (auto failure = source_->failure())
                return {false, PumpFailure{PumpError::readerFailed, failure}};
            // True means the audio is complete; the false at the bottom, without a failure, means
            // the sink is full and the caller should feed again later.
            return {true, std::nullopt};
        }
        for (std::size_t c = 0; c < buffers_.size(); ++c) readable_[c] = buffers_[c].data() + pendingOffset_;
        if (!sink_.append(readable_, pendingFrames_, pendingAt_))
            return {false, PumpFailure{PumpError::appendFailed, std::nullopt}};
        ++appendedCount_;
        lastAppendedPTS_ = pendingAt_;
        hasPending_ = false;
    }
    return {false, std::nullopt};
}

bool ExportAudioPump::nextRetimed() {
    for (;;) {
        const std::int64_t frames = source_->read(writable_, blockFrames);
        if (frames <= 0) return false;
        const std::int64_t blockStart = readPosition_;
        readPosition_ += frames;
        // With a shift of -1500 samples and reads of 1024 frames, the first block starts at -1500
        // and is dropped whole. The second starts at -476, loses 476 frames and leaves 548 to
        // append at position 0.
        const std::int64_t shifted = blockStart + shiftSamples_;
        std::int64_t drop = 0;
        if (shifted < 0) {
            // The part before the video's start never reaches the movie.
            drop = -shifted;
            if (frames - drop <= 0) continue;
        }
        pendingOffset_ = drop;
        pendingFrames_ = frames - drop;
        pendingAt_ = shifted + drop;
        hasPending_ = true;
        return true;
    }
}

} // namespace OrvaneKit
