#pragma once
// The video side of a movie: BGRA pictures converted to 4:2:0 with the BT.709 matrix at limited
// range (`PictureConverter`) and encoded as H.264 High by libx264, one slot of 1/30 s per frame.
// Used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "PictureConverter.h"
#include "media/MovieWriter.h"

namespace media {

class MovieVideoEncoder {
public:
    static constexpr int slotsPerSecond = 30;

    // Opens the encoder and adds its stream to `format`. Nullptr with `error` filled on failure.
    static std::unique_ptr<MovieVideoEncoder> create(const MovieSettings& settings, AVFormatContext* format,
                                                     std::string* error);
    ~MovieVideoEncoder();

    // Encodes `picture` at `slot`; finished packets are added to `packets` (stream index and
    // times in the stream's units). FFmpeg's error code, or 0.
    int encode(const std::shared_ptr<const BgraPicture>& picture, std::int64_t slot,
               std::vector<AVPacket*>& packets);
    // Drains the encoder.
    int flush(std::vector<AVPacket*>& packets);

private:
    MovieVideoEncoder() = default;
    int receive(std::vector<AVPacket*>& packets);

    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    std::unique_ptr<PictureConverter> converter_;
    // The last picture converted (held, so its buffer cannot come back as another picture) and
    // its frame, sent again for each further slot it covers.
    std::shared_ptr<const BgraPicture> converted_;
    AVFrame* frame_ = nullptr;
};

} // namespace media
