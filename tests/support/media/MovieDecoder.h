/*
 * Opens the container, sets up one decoder for the best video stream and one for the best audio
 * stream, and feeds both from a single packet loop. A shared drain step empties a decoder after
 * each packet and once more after the end-of-stream flush, so that frames held back for reordering
 * still arrive. Pictures become tightly packed luma planes, sound becomes floats appended per
 * channel, and both gather in one result that the caller owns.
 */
#pragma once
// Decodes a movie back with FFmpeg (libavformat, libavcodec) for tests: every video frame's
// luminance plane with its slot, and the whole sound as float arrays, one per channel, placed by
// the decoder's own time stamps. Header-only; link FFmpeg.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace media_testing {

struct DecodedFrame {
    std::int64_t slot = 0;          // presentation time × 30
    std::vector<std::uint8_t> luma; // width × height
};

struct DecodedMovie {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<DecodedFrame> frames;
    int sampleRate = 0;
    int channels = 0;
    double audioStartSeconds = 0.0; // time of the first decoded sample
    std::vector<std::vector<float>> audio;
};

namespace detail {

inline void takeAudio(const AVFrame* frame, DecodedMovie& movie) {
    const int channels = frame->ch_layout.nb_channels;
    // The first frame fixes the number of channel vectors and later frames append to them, so the
    // channel count has to stay the same through the stream.
    if (movie.audio.empty()) movie.audio.resize(static_cast<std::size_t>(channels));
    for (int i = 0; i < frame->nb_samples; ++i) {
        for (int c = 0; c < channels; ++c) {
            float value = 0.0f;
            switch (frame->format) {
                // Planar sound has one plane per channel, so sample i of channel c is data[c][i].
                case AV_SAMPLE_FMT_FLTP:
                    value = reinterpret_cast<const float*>(frame->data[c])[i];
                    break;
                // Packed sound keeps all channels in plane 0: with 2 channels, sample 3 of channel
                // 1 is element 3 × 2 + 1 = 7.
                case AV_SAMPLE_FMT_FLT:
                    value = reinterpret_cast<const float*>(frame->data[0])[i * channels + c];
                    break;
                case AV_SAMPLE_FMT_S32:
                    // Divided in double and narrowed afterwards; the most negative integer becomes
                    // exactly -1.0.
                    value = static_cast<float>(
                        reinterpret_cast<const std::int32_t*>(frame->data[0])[i * channels + c] /
                        2147483648.0);
                    break;
                case AV_SAMPLE_FMT_S16:
                    // Full scale is 32768, so 16384 becomes 0.5 and -32768 becomes -1.0.
                    value =
                        reinterpret_cast<const std::int16_t*>(frame->data[0])[i * channels + c] / 32768.0f;
                    break;
                // Other sample formats are stored as zeros, which keeps the channel lengths right
                // but carries no sound.
                default:
                    break;
            }
            movie.audio[static_cast<std::size_t>(c)].push_back(value);
        }
    }
}

} // namespace detail

inline DecodedMovie decodeMovie(const std::filesystem::path& file) {
    DecodedMovie movie;
    AVFormatContext* format = nullptr;
    // A file that cannot be opened leaves `ok` false, and there is no context to close yet.
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return movie;
    avformat_find_stream_info(format, nullptr);
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext* codecs[2] = {nullptr, nullptr};
    const int indices[2] = {videoIndex, audioIndex};
    for (int k = 0; k < 2; ++k) {
        // A negative index means the file has no such stream; its codec stays null, and the loops
        // below skip it.
        if (indices[k] < 0) continue;
        const AVCodecParameters* parameters = format->streams[indices[k]]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        codecs[k] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(codecs[k], parameters);
        // Tells the decoder the unit of the packets' time stamps, which it needs when it shifts a
        // frame's time after trimming leading samples.
        codecs[k]->pkt_timebase = format->streams[indices[k]]->time_base;
        avcodec_open2(codecs[k], codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool firstAudio = true;
    auto drain = [&](int k) {
        // A negative result means either that more input is needed or that the stream has ended;
        // both finish this round.
        while (avcodec_receive_frame(codecs[k], frame) >= 0) {
            const AVRational base = format->streams[indices[k]]->time_base;
            if (k == 0) {
                DecodedFrame decoded;
                const double seconds = static_cast<double>(frame->best_effort_timestamp) * av_q2d(base);
                // Rounding to the nearest slot absorbs coarse time bases: in milliseconds, frame 1
                // is stamped 33, and 0.033 × 30 = 0.99 gives slot 1 where truncation would give 0.
                decoded.slot = std::llround(seconds * 30.0);
                movie.width = frame->width;
                movie.height = frame->height;
                // Rows may be padded, so they are copied one by one, one byte per pixel: with
                // width 100 and linesize 128, row 2 starts at byte 256 and 100 bytes are taken.
                for (int y = 0; y < frame->height; ++y)
                    decoded.luma.insert(decoded.luma.end(), frame->data[0] + y * frame->linesize[0],
                                        frame->data[0] + y * frame->linesize[0] + frame->width);
                movie.frames.push_back(std::move(decoded));
            } else {
                if (firstAudio) {
                    movie.audioStartSeconds =
                        static_cast<double>(frame->best_effort_timestamp) * av_q2d(base);
                    firstAudio = false;
                }
                movie.sampleRate = frame->sample_rate;
                movie.channels = frame->ch_layout.nb_channels;
                detail::takeAudio(frame, movie);
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        for (int k = 0; k < 2; ++k)
            if (codecs[k] && packet->stream_index == indices[k]) {
                avcodec_send_packet(codecs[k], packet);
                drain(k);
            }
        av_packet_unref(packet);
    }
    for (int k = 0; k < 2; ++k)
        if (codecs[k]) {
            // A null packet switches the decoder to flushing; without it the last delayed frames
            // would be missing from the result.
            avcodec_send_packet(codecs[k], nullptr);
            drain(k);
            avcodec_free_context(&codecs[k]);
        }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    movie.ok = true;
    return movie;
}

} // namespace media_testing
