/*
 * Adapts the media library's CAF reader and movie audio input to the source and sink interfaces,
 * so audio can be moved without naming either media class. Reads go straight through to the reader
 * while a running frame count is kept, and that count tells a normal end of file from a truncated
 * one. Appends are forwarded unchanged.
 */
#include "OrvaneKit/export/ExportAudioPort.h"

#include "media/CafReader.h"
#include "media/MovieWriter.h"

namespace OrvaneKit {

namespace {

class CafAudioSource final : public ExportAudioSource {
public:
    explicit CafAudioSource(std::unique_ptr<media::CafReader> reader) : reader_(std::move(reader)) {}
    double sampleRate() const override { return reader_->sampleRate(); }
    int channels() const override { return reader_->channels(); }
    std::int64_t read(std::span<float* const> channelData, std::int64_t maxFrames) override {
        // After a failure no further read reaches the reader, so the first message stays.
        if (failure_) return 0;
        const std::int64_t frames = reader_->read(channelData, maxFrames);
        framesRead_ += frames;
        // Zero frames for a non-empty request ends the audio, and it is a failure only short of
        // the declared length: 30000 frames read of 48000 sets the message, 48000 of 48000 does
        // not.
        if (frames == 0 && maxFrames > 0 && framesRead_ < reader_->frames())
            failure_ = "the take's audio ends after " + std::to_string(framesRead_) + " of " +
                       std::to_string(reader_->frames()) + " frames";
        return frames;
    }
    std::optional<std::string> failure() const override { return failure_; }

private:
    std::unique_ptr<media::CafReader> reader_;
    std::int64_t framesRead_ = 0;
    std::optional<std::string> failure_;
};

class MovieAudioSink final : public ExportAudioSink {
public:
    explicit MovieAudioSink(media::MovieAudioInput& input) : input_(input) {}
    bool isReadyForMoreMediaData() const override { return input_.isReadyForMoreMediaData(); }
    bool append(std::span<const float* const> channelData, std::int64_t frames,
                std::int64_t position) override {
        return input_.append(channelData, frames, position);
    }

private:
    // Held by reference and not owned, so the movie input must outlive this sink.
    media::MovieAudioInput& input_;
};

} // namespace

std::unique_ptr<ExportAudioSource> openCafAudioSource(const std::filesystem::path& path, std::string* error) {
    auto reader = media::CafReader::open(path, error);
    if (!reader) return nullptr;
    return std::make_unique<CafAudioSource>(std::move(reader));
}

std::unique_ptr<ExportAudioSink> movieAudioSink(media::MovieAudioInput& input) {
    return std::make_unique<MovieAudioSink>(input);
}

} // namespace OrvaneKit
