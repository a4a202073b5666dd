#pragma once
// The sound of a movie: float blocks at the take's rate, gathered into frames of 1024 and encoded
// as AAC (stereo, 256 kbit/s; a mono take is copied to both channels) for MP4, or as 24-bit
// little-endian PCM in the take's channel count for MOV. Used by one thread at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/MovieWriter.h"

namespace media {

class MovieAudioEncoder {
public:
    static constexpr int maxChannels = 2;

    static std::unique_ptr<MovieAudioEncoder> create(const MovieSettings& settings, AVFormatContext* format,
                                                     std::string* error);
    ~MovieAudioEncoder();

    // Samples written so far (silence included), at the take's rate.
    std::int64_t endPosition() const { return endPosition_; }
    // Appends a block at `position` (see `MovieAudioInput::append`).
    int append(std::span<const float* const> channelData, std::int64_t frames, std::int64_t position,
               std::vector<AVPacket*>& packets);
    // Encodes what is gathered and drains the encoder.
    int flush(std::vector<AVPacket*>& packets);

private:
    MovieAudioEncoder() = default;
    // Adds `frames` frames (nullptr arrays mean silence) and encodes every whole frame.
    int gather(const float* const* channelData, std::int64_t frames, std::vector<AVPacket*>& packets);
    int encodeGathered(std::vector<AVPacket*>& packets);
    int receive(std::vector<AVPacket*>& packets);

    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool pcm_ = false;
    int takeChannels_ = 0;
    int frameSize_ = 1024;
    int gathered_ = 0;
    std::int64_t endPosition_ = 0;
    std::int64_t encodedPosition_ = 0;
    // One array per output channel of `frameSize_` samples.
    std::vector<std::vector<float>> pending_;
};

} // namespace media
