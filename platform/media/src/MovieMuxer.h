#pragma once
// The output file of a movie: FFmpeg's MP4 or MOV muxer and its file. Used by one thread at a
// time (the writer's mux lock).
#include <filesystem>
#include <memory>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/MovieWriter.h"

namespace media {

struct MovieMuxer {
    AVFormatContext* context = nullptr;
    bool headerWritten = false;
    bool ioOpen = false;

    static std::unique_ptr<MovieMuxer> create(const std::filesystem::path& path, MovieContainer container,
                                              std::string* error);
    ~MovieMuxer();
    bool needsGlobalHeader() const { return (context->oformat->flags & AVFMT_GLOBALHEADER) != 0; }
    // Writes the header; FFmpeg's error code on failure.
    int start();
    int write(AVPacket* packet) { return av_interleaved_write_frame(context, packet); }
    // Writes the trailer (when started) and closes the file.
    int finish();
    void close();
};

} // namespace media
