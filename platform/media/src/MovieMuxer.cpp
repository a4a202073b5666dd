/*
 * Owns FFmpeg's output context and the file behind it. Streams are added to `context` between
 * `create` and `start`, because the header describes them; packets follow, then `finish` writes
 * the trailer, or `close` gives the file up without one.
 */
#include "MovieMuxer.h"

#include "FfmpegText.h"

namespace media {

std::unique_ptr<MovieMuxer> MovieMuxer::create(const std::filesystem::path& path, MovieContainer container,
                                               std::string* error) {
    auto muxer = std::make_unique<MovieMuxer>();
    const char* name = container == MovieContainer::mp4 ? "mp4" : "mov";
    const int status = avformat_alloc_output_context2(&muxer->context, nullptr, name, path.c_str());
    if (status < 0 || !muxer->context) {
        if (error) *error = ffmpegText(status);
        return nullptr;
    }
    return muxer;
}

MovieMuxer::~MovieMuxer() {
    close();
    avformat_free_context(context);
}

int MovieMuxer::start() {
    if (!ioOpen) {
        const int opened = avio_open(&context->pb, context->url, AVIO_FLAG_WRITE);
        if (opened < 0) return opened;
        ioOpen = true;
    }
    // When this fails the file stays open and `ioOpen` stays set, so `close` or the destructor
    // still closes it.
    const int status = avformat_write_header(context, nullptr);
    if (status < 0) return status;
    headerWritten = true;
    return 0;
}

int MovieMuxer::finish() {
    int status = 0;
    if (headerWritten) {
        status = av_write_trailer(context);
        headerWritten = false;
    }
    if (ioOpen) {
        const int closed = avio_closep(&context->pb);
        ioOpen = false;
        // A trailer error came first and is kept; the close error, such as a failed last write, is
        // reported only without one.
        if (status >= 0 && closed < 0) status = closed;
    }
    return status;
}

void MovieMuxer::close() {
    if (ioOpen) {
        avio_closep(&context->pb);
        ioOpen = false;
    }
    headerWritten = false;
}

} // namespace media
