#pragma once
// BGRA pictures into 4:2:0 frames with the BT.709 matrix at limited range (what the movie's
// stream is tagged with), on swscale's slice threads: one thread converting a 4K picture costs
// as much as a good part of its encode. The picture's bytes are read where they lie. Frames
// come from a small ring and are reused once the encoder has let go of them, so a movie does not
// map and fault in fresh pages for every picture. Used by one thread at a time.
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "media/MovieWriter.h"

namespace media {

class PictureConverter {
public:
    // Null when swscale cannot make the conversion. `threads` 1 converts on the calling thread.
    static std::unique_ptr<PictureConverter> create(int width, int height, int threads);
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // Converts `picture` (of the converter's size) into a frame of the ring and points `frame`
    // at it; it stays untouched until the next conversion. FFmpeg's error code, or 0.
    int convert(const std::shared_ptr<const BgraPicture>& picture, AVFrame** frame);

private:
    PictureConverter() = default;
    // A frame of the ring no one else holds, or a new one.
    AVFrame* freeFrame(int* status);

    int width_ = 0;
    int height_ = 0;
    SwsContext* scaler_ = nullptr;
    AVFrame* source_ = nullptr;
    std::vector<AVFrame*> ring_;
};

} // namespace media
