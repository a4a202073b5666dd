#pragma once
// The video side of a movie: BGRA pictures converted to 4:2:0 with the BT.709 matrix at limited
// range (`PictureConverter`) and encoded as H.264 High by libx264, one slot of 1/30 s per frame.
// The two halves may run on two threads, one thread each: `convert` on one, `encode` and `flush`
// on the other, so the next picture is converted while the encoder takes the last.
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

    // `picture` as a frame for `slot`, owned by the caller (free it with av_frame_free once it has
    // been encoded or dropped). A picture converted last time is not converted again: the new
    // frame shares its planes. FFmpeg's error code, or 0.
    int convert(const std::shared_ptr<const BgraPicture>& picture, std::int64_t slot, AVFrame** frame);
    // Encodes a frame from `convert`; finished packets are added to `packets` (stream index and
    // times in the stream's units). The frame can be freed once this returns. FFmpeg's error
    // code, or 0.
    int encode(const AVFrame* frame, std::vector<AVPacket*>& packets);
    // Drains the encoder.
    int flush(std::vector<AVPacket*>& packets);

private:
    MovieVideoEncoder() = default;
    int receive(std::vector<AVPacket*>& packets);

    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    std::unique_ptr<PictureConverter> converter_;
    // The last picture converted (held, so its buffer cannot come back as another picture) and
    // its frame, shared again for each further slot it covers.
    std::shared_ptr<const BgraPicture> converted_;
    AVFrame* convertedFrame_ = nullptr;
};

} // namespace media
