/*
 * Turns blocks of float samples, each with its position in the take, into timed audio packets for
 * the movie's stream. `append` makes the blocks continuous by filling gaps with silence and
 * cutting overlaps, `gather` cuts the result into codec frames, `encodeGathered` sends each one
 * and `receive` collects the packets. `endPosition_` counts samples gathered and
 * `encodedPosition_` counts samples handed on for encoding, so they differ by what is waiting in
 * `pending_`. `flush` comes last, because the encoder takes no more frames after it.
 */
#include "MovieAudioEncoder.h"

#include <algorithm>
#include <cmath>

#include "FfmpegText.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace media {

namespace {

constexpr std::int64_t aacBitRate = 256000;
constexpr int gatherFrames = 1024;

// A float sample in -1 … 1 as a 24-bit integer in the top bits of a 32-bit one (the PCM encoder
// keeps those 24 bits).
std::int32_t toPcm24(float sample) {
    // 2^23 steps per unit: 0.5 becomes 4194304, and 1.0 becomes 8388608, which the clamp lowers to
    // 8388607, the largest 24-bit value. NaN and infinities become silence, since converting them
    // to an integer would be undefined.
    const double scaled = std::nearbyint(static_cast<double>(sample) * 8388608.0);
    const double limited = std::clamp(std::isfinite(scaled) ? scaled : 0.0, -8388608.0, 8388607.0);
    // The shift is done unsigned so that negative samples keep their bit pattern: -1.0 is -8388608
    // and ends up as 0x80000000.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(limited)) << 8);
}

} // namespace

std::unique_ptr<MovieAudioEncoder> MovieAudioEncoder::create(const MovieSettings& settings,
                                                             AVFormatContext* format, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return std::unique_ptr<MovieAudioEncoder>();
    };
    const double rate = settings.audioSampleRate;
    // The codec context holds the rate as an integer, so a fractional one is refused rather than
    // rounded, which would let the sound drift from the picture. The negated range test also
    // refuses NaN.
    if (settings.audioChannels < 1 || settings.audioChannels > maxChannels ||
        !(rate >= 8000.0 && rate <= 192000.0) || rate != std::floor(rate))
        return fail("audio the movie cannot hold (1 or 2 channels, 8000 to 192000 Hz)");
    const bool pcm = settings.container == MovieContainer::mov;
    const AVCodec* codec = avcodec_find_encoder(pcm ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_AAC);
    if (!codec) return fail("no audio encoder in this FFmpeg");
    std::unique_ptr<MovieAudioEncoder> encoder(new MovieAudioEncoder);
    encoder->pcm_ = pcm;
    encoder->takeChannels_ = settings.audioChannels;
    encoder->codec_ = avcodec_alloc_context3(codec);
    if (!encoder->codec_) return fail(ffmpegText(AVERROR(ENOMEM)));
    AVCodecContext* c = encoder->codec_;
    const int channels = pcm ? settings.audioChannels : 2;
    av_channel_layout_default(&c->ch_layout, channels);
    c->sample_rate = static_cast<int>(rate);
    // One tick is one sample, so sample counts serve directly as timestamps.
    c->time_base = AVRational{1, c->sample_rate};
    if (pcm) {
        c->sample_fmt = AV_SAMPLE_FMT_S32;
        c->bits_per_raw_sample = 24;
    } else {
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->bit_rate = aacBitRate;
    }
    // The muxer then wants the codec's setup data in the file header, not in the packets. The flag
    // has to be set before the codec is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int status = avcodec_open2(c, codec, nullptr);
    if (status < 0) return fail(ffmpegText(status));
    // PCM has no frame size of its own and reports 0, so it gets `gatherFrames`.
    encoder->frameSize_ = c->frame_size > 0 ? c->frame_size : gatherFrames;

    encoder->stream_ = avformat_new_stream(format, nullptr);
    if (!encoder->stream_) return fail(ffmpegText(AVERROR(ENOMEM)));
    encoder->stream_->time_base = c->time_base;
    status = avcodec_parameters_from_context(encoder->stream_->codecpar, c);
    if (status < 0) return fail(ffmpegText(status));
    encoder->frame_ = av_frame_alloc();
    if (!encoder->frame_) return fail(ffmpegText(AVERROR(ENOMEM)));
    encoder->pending_.assign(static_cast<std::size_t>(channels),
                             std::vector<float>(static_cast<std::size_t>(encoder->frameSize_)));
    return encoder;
}

// The stream is not freed here: it belongs to the format context it was added to.
MovieAudioEncoder::~MovieAudioEncoder() {
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

int MovieAudioEncoder::append(std::span<const float* const> channelData, std::int64_t frames,
                              std::int64_t position, std::vector<AVPacket*>& packets) {
    if (static_cast<int>(channelData.size()) != takeChannels_ || frames < 0 || position < 0)
        return AVERROR(EINVAL);
    // A gap before the block is silence, so the sound lands at its time in every decoder (an
    // edit list would be honoured only by some).
    if (position > endPosition_) {
        const int status = gather(nullptr, position - endPosition_, packets);
        if (status < 0) return status;
    }
    // Samples already covered are cut from the front of the block. With `endPosition_` at 1000, a
    // block of 480 at position 900 loses 100 and adds 380; one that ends at or before 1000 adds
    // nothing. After a gap was filled the two positions are equal and nothing is cut.
    const std::int64_t skip = std::min(frames, endPosition_ - position);
    if (skip >= frames) return 0;
    const float* shifted[maxChannels] = {};
    for (int c = 0; c < takeChannels_; ++c) shifted[c] = channelData[static_cast<std::size_t>(c)] + skip;
    return gather(shifted, frames - skip, packets);
}

int MovieAudioEncoder::gather(const float* const* channelData, std::int64_t frames,
                              std::vector<AVPacket*>& packets) {
    std::int64_t done = 0;
    const auto outputChannels = pending_.size();
    while (done < frames) {
        // Takes what fits in the current frame. With 1000 of 1024 gathered, a block of 100 gives
        // 24, which completes and encodes the frame, and the next pass stores the other 76.
        const int take = static_cast<int>(std::min<std::int64_t>(frameSize_ - gathered_, frames - done));
        for (std::size_t c = 0; c < outputChannels; ++c) {
            float* target = pending_[c].data() + gathered_;
            // A mono take feeds both channels of the stereo AAC stream.
            const std::size_t from = std::min<std::size_t>(c, static_cast<std::size_t>(takeChannels_ - 1));
            if (channelData)
                std::copy_n(channelData[from] + done, take, target);
            else
                std::fill_n(target, take, 0.0f);
        }
        gathered_ += take;
        done += take;
        endPosition_ += take;
        if (gathered_ == frameSize_) {
            const int status = encodeGathered(packets);
            if (status < 0) return status;
        }
    }
    return 0;
}

int MovieAudioEncoder::encodeGathered(std::vector<AVPacket*>& packets) {
    if (gathered_ == 0) return 0;
    // The encoder may still hold a reference to the last frame's buffer, so the frame lets go of
    // it and gets a new one instead of writing over it.
    av_frame_unref(frame_);
    frame_->format = codec_->sample_fmt;
    frame_->sample_rate = codec_->sample_rate;
    frame_->nb_samples = gathered_;
    int status = av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
    if (status < 0) return status;
    status = av_frame_get_buffer(frame_, 0);
    if (status < 0) return status;
    const auto channels = pending_.size();
    if (pcm_) {
        // S32 is interleaved, with all channels in plane 0, while the FLTP of the AAC branch has
        // one plane per channel.
        auto* out = reinterpret_cast<std::int32_t*>(frame_->data[0]);
        for (int i = 0; i < gathered_; ++i)
            for (std::size_t c = 0; c < channels; ++c)
                out[static_cast<std::size_t>(i) * channels + c] =
                    toPcm24(pending_[c][static_cast<std::size_t>(i)]);
    } else {
        for (std::size_t c = 0; c < channels; ++c)
            std::copy_n(pending_[c].data(), gathered_, reinterpret_cast<float*>(frame_->data[c]));
    }
    frame_->pts = encodedPosition_;
    encodedPosition_ += gathered_;
    gathered_ = 0;
    status = avcodec_send_frame(codec_, frame_);
    if (status < 0) return status;
    return receive(packets);
}

int MovieAudioEncoder::flush(std::vector<AVPacket*>& packets) {
    // The last frame may be shorter than `frameSize_`; it is sent at its true length, without
    // padding.
    int status = encodeGathered(packets);
    if (status < 0) return status;
    status = avcodec_send_frame(codec_, nullptr);
    // End of file here means the encoder was already told to finish, so draining can go on.
    if (status < 0 && status != AVERROR_EOF) return status;
    return receive(packets);
}

int MovieAudioEncoder::receive(std::vector<AVPacket*>& packets) {
    for (;;) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) return AVERROR(ENOMEM);
        const int status = avcodec_receive_packet(codec_, packet);
        if (status < 0) {
            av_packet_free(&packet);
            // EAGAIN means the encoder wants more input and EOF that it is drained, so both end
            // the loop normally. On a real error the packets collected so far stay in the vector
            // for the caller to free.
            return status == AVERROR(EAGAIN) || status == AVERROR_EOF ? 0 : status;
        }
        // Writing the header may change the stream's time base, so it is read for each packet and
        // not assumed to match the codec's.
        av_packet_rescale_ts(packet, codec_->time_base, stream_->time_base);
        packet->stream_index = stream_->index;
        packets.push_back(packet);
    }
}

} // namespace media
