#include "MovieVideoEncoder.h"

#include <algorithm>
#include <thread>

#include "FfmpegText.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace media {

namespace {

// swscale's slice threads; the converter is one step of a pipeline whose encoder has threads of
// its own, so a few more than the cores would only queue.
int converterThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

} // namespace

std::unique_ptr<MovieVideoEncoder> MovieVideoEncoder::create(const MovieSettings& settings,
                                                             AVFormatContext* format, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return std::unique_ptr<MovieVideoEncoder>();
    };
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2)
        return fail("the picture size must be positive and even");
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return fail("no H.264 encoder (libx264) in this FFmpeg");
    std::unique_ptr<MovieVideoEncoder> encoder(new MovieVideoEncoder);
    encoder->codec_ = avcodec_alloc_context3(codec);
    if (!encoder->codec_) return fail(ffmpegText(AVERROR(ENOMEM)));
    AVCodecContext* c = encoder->codec_;
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, slotsPerSecond};
    c->framerate = AVRational{slotsPerSecond, 1};
    c->bit_rate = settings.videoBitRate;
    c->gop_size = slotsPerSecond;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "profile", "high", 0);
    // `medium` cannot keep up with real time at 1080p on an 8-core machine; `veryfast` can.
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    int status = avcodec_open2(c, codec, nullptr);
    if (status < 0) return fail(ffmpegText(status));

    encoder->stream_ = avformat_new_stream(format, nullptr);
    if (!encoder->stream_) return fail(ffmpegText(AVERROR(ENOMEM)));
    encoder->stream_->time_base = c->time_base;
    encoder->stream_->avg_frame_rate = c->framerate;
    status = avcodec_parameters_from_context(encoder->stream_->codecpar, c);
    if (status < 0) return fail(ffmpegText(status));

    encoder->converter_ = PictureConverter::create(settings.width, settings.height, converterThreads());
    if (!encoder->converter_) return fail("cannot convert BGRA pictures to 4:2:0");
    return encoder;
}

MovieVideoEncoder::~MovieVideoEncoder() {
    converter_.reset();
    avcodec_free_context(&codec_);
}

int MovieVideoEncoder::convert(const std::shared_ptr<const BgraPicture>& picture, std::int64_t slot,
                               AVFrame** frame) {
    if (picture != converted_ || !convertedFrame_) {
        converted_.reset();
        convertedFrame_ = nullptr;
        const int status = converter_->convert(picture, &convertedFrame_);
        if (status < 0) return status;
        converted_ = picture;
    }
    // A new reference keeps the converter from writing the planes again until it is freed.
    AVFrame* out = av_frame_clone(convertedFrame_);
    if (!out) return AVERROR(ENOMEM);
    out->pts = slot;
    *frame = out;
    return 0;
}

int MovieVideoEncoder::encode(const AVFrame* frame, std::vector<AVPacket*>& packets) {
    const int status = avcodec_send_frame(codec_, frame);
    if (status < 0) return status;
    return receive(packets);
}

int MovieVideoEncoder::flush(std::vector<AVPacket*>& packets) {
    const int status = avcodec_send_frame(codec_, nullptr);
    if (status < 0 && status != AVERROR_EOF) return status;
    return receive(packets);
}

int MovieVideoEncoder::receive(std::vector<AVPacket*>& packets) {
    for (;;) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) return AVERROR(ENOMEM);
        const int status = avcodec_receive_packet(codec_, packet);
        if (status < 0) {
            av_packet_free(&packet);
            return status == AVERROR(EAGAIN) || status == AVERROR_EOF ? 0 : status;
        }
        // One slot each, so a movie of N slots lasts exactly N/30 s (the last frame included).
        packet->duration = 1;
        av_packet_rescale_ts(packet, codec_->time_base, stream_->time_base);
        packet->stream_index = stream_->index;
        packets.push_back(packet);
    }
}

} // namespace media
