#pragma once
// Where FFmpeg's own log lines go. Silent until a handler is set: libx264 and the muxers print
// banners and notes that would otherwise land on a plug-in host's console.
#include <functional>
#include <string>

namespace media {

// `level` is FFmpeg's (AV_LOG_ERROR = 16, AV_LOG_WARNING = 24, AV_LOG_INFO = 32, …). The handler
// may be called from any thread that encodes; it must be cheap and thread-safe. An empty function
// silences FFmpeg again.
void setMediaLogHandler(std::function<void(int level, const std::string& line)> handler);

// Called by the media layer before it first uses FFmpeg (idempotent).
void installMediaLog();

} // namespace media
