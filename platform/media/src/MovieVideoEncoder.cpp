#include "MovieVideoEncoder.h"

#include <algorithm>
#include <sched.h>
#include <string>
#include <thread>

#include "FfmpegText.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace media {

namespace {

// The cores this process may run on (fewer than the machine's under a CPU mask), as libx264
// counts them for its own defaults.
int availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

// swscale's slice threads. The converter runs on a thread of its own beside the encoder, which
// keeps every core busy: it needs only to stay ahead of the encoder (a 4K picture is about 20 ms
// on one core), and each extra slice is one more thread that can be kept waiting for a core
// while the others are done.
int converterThreads(int cores) { return std::clamp(cores / 2, 1, 4); }

// libx264's threads, both kinds. At `veryfast` its lookahead (the frame type and macroblock tree
// analysis on half-size pictures) costs nearly as much as the encoding itself, and with the
// default split (1.5 frame threads a core and only a few lookahead threads) the frame threads
// spend most of their time waiting for it while cores stand idle (measured on four cores: the
// frame threads waited three quarters of the time, a quarter of each core idle). A lookahead
// thread a core and two frame threads a core keep more of them busy: on eight cores 30 → 41 frames
// a second at 1080p and 8 → 12.5 at 4K. Three a core were no faster, and each frame thread holds
// a few frames of its own (the 4K writer peaked 600 MB higher with three a core than with two).
struct EncoderThreads {
    int frameThreads;
    int lookaheadThreads;
};
EncoderThreads encoderThreads(int cores) {
    // libx264 takes at most 16 lookahead threads; the cap on frame threads bounds their memory on
    // a machine of many cores.
    return {std::clamp(2 * cores, 1, 32), std::clamp(cores, 1, 16)};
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
    const int cores = availableCores();
    const EncoderThreads threads = encoderThreads(cores);
    c->thread_count = threads.frameThreads;
    c->thread_type = FF_THREAD_FRAME;
    av_opt_set(c->priv_data, "x264-params",
               ("lookahead-threads=" + std::to_string(threads.lookaheadThreads)).c_str(), 0);
    int status = avcodec_open2(c, codec, nullptr);
    if (status < 0) return fail(ffmpegText(status));

    encoder->stream_ = avformat_new_stream(format, nullptr);
    if (!encoder->stream_) return fail(ffmpegText(AVERROR(ENOMEM)));
    encoder->stream_->time_base = c->time_base;
    encoder->stream_->avg_frame_rate = c->framerate;
    status = avcodec_parameters_from_context(encoder->stream_->codecpar, c);
    if (status < 0) return fail(ffmpegText(status));

    encoder->converter_ = PictureConverter::create(settings.width, settings.height, converterThreads(cores));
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
