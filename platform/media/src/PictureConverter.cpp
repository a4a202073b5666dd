#include "PictureConverter.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace media {

namespace {

// The source buffer keeps its picture alive for as long as swscale holds a reference to it.
void releasePicture(void* opaque, std::uint8_t*) {
    delete static_cast<std::shared_ptr<const BgraPicture>*>(opaque);
}

} // namespace

std::unique_ptr<PictureConverter> PictureConverter::create(int width, int height, int threads) {
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<PictureConverter> converter(new PictureConverter);
    converter->width_ = width;
    converter->height_ = height;
    SwsContext* scaler = sws_alloc_context();
    if (!scaler) return nullptr;
    converter->scaler_ = scaler;
    av_opt_set_int(scaler, "srcw", width, 0);
    av_opt_set_int(scaler, "srch", height, 0);
    av_opt_set_int(scaler, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(scaler, "dstw", width, 0);
    av_opt_set_int(scaler, "dsth", height, 0);
    av_opt_set_int(scaler, "dst_format", AV_PIX_FMT_YUV420P, 0);
    // Sizes match, so the filter only shapes the chroma: the chroma of every pixel (swscale's
    // vectorised input path), averaged over each 2 × 2 block by `area`, within a step of the exact
    // matrix. Plain bilinear takes a scalar path for half-width chroma and costs 30 % more.
    av_opt_set_int(scaler, "sws_flags", SWS_AREA | SWS_FULL_CHR_H_INP, 0);
    av_opt_set_int(scaler, "threads", threads < 1 ? 1 : threads, 0);
    if (sws_init_context(scaler, nullptr, nullptr) < 0) return nullptr;
    // RGB in at full range, Y'CbCr out with the BT.709 matrix at limited range: what the stream's
    // tags tell players. (A threaded context passes this on to each of its slices.)
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    if (sws_setColorspaceDetails(scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16) < 0) return nullptr;
    converter->source_ = av_frame_alloc();
    if (!converter->source_) return nullptr;
    return converter;
}

PictureConverter::~PictureConverter() {
    for (AVFrame*& frame : ring_) av_frame_free(&frame);
    av_frame_free(&source_);
    sws_freeContext(scaler_);
}

AVFrame* PictureConverter::freeFrame(int* status) {
    // The encoder lets go of a frame once it has copied it in, so the ring stays at one or two.
    for (AVFrame* frame : ring_)
        if (av_frame_is_writable(frame)) return frame;
    AVFrame* frame = av_frame_alloc();
    if (!frame) {
        *status = AVERROR(ENOMEM);
        return nullptr;
    }
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width_;
    frame->height = height_;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    *status = av_frame_get_buffer(frame, 0);
    if (*status < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    ring_.push_back(frame);
    return frame;
}

int PictureConverter::convert(const std::shared_ptr<const BgraPicture>& picture, AVFrame** frame) {
    if (!picture || picture->width != width_ || picture->height != height_ ||
        picture->pixels.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u)
        return AVERROR(EINVAL);
    int status = 0;
    AVFrame* out = freeFrame(&status);
    if (!out) return status;
    // Wrapped rather than copied: swscale copies a frame that is not reference counted.
    auto* keep = new std::shared_ptr<const BgraPicture>(picture);
    AVBufferRef* buffer =
        av_buffer_create(const_cast<std::uint8_t*>(picture->pixels.data()), picture->pixels.size(),
                         releasePicture, keep, AV_BUFFER_FLAG_READONLY);
    if (!buffer) {
        delete keep;
        return AVERROR(ENOMEM);
    }
    source_->buf[0] = buffer;
    source_->data[0] = buffer->data;
    source_->linesize[0] = width_ * 4;
    source_->width = width_;
    source_->height = height_;
    source_->format = AV_PIX_FMT_BGRA;
    status = sws_scale_frame(scaler_, out, source_);
    av_frame_unref(source_);
    if (status < 0) return status;
    *frame = out;
    return 0;
}

} // namespace media
