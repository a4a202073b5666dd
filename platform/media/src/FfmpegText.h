#pragma once
// FFmpeg's own text for an error code, for messages that reach the user.
#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace media {

inline std::string ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace media
