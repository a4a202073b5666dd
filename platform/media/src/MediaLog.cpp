/*
 * Sends FFmpeg's log lines to one replaceable handler. The callback is installed once per process
 * and looks the handler up at each message, so a new handler or none takes effect without another
 * install.
 */
#include "media/MediaLog.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace media {

namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<std::function<void(int, const std::string&)>>& handlerSlot() {
    static std::shared_ptr<std::function<void(int, const std::string&)>> slot;
    return slot;
}

void forward(void* object, int level, const char* format, va_list arguments) {
    std::shared_ptr<std::function<void(int, const std::string&)>> handler;
    {
        // The lock covers only the copy. A handler may therefore call `setMediaLogHandler` itself
        // without a deadlock, and one replaced during its call lives until that call ends.
        std::lock_guard lock(handlerMutex());
        handler = handlerSlot();
    }
    if (!handler || level > av_log_get_level()) return;
    // Longer messages are cut to 1023 characters.
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, arguments, line, sizeof line, &printPrefix);
    (*handler)(level, line);
}

} // namespace

void setMediaLogHandler(std::function<void(int level, const std::string& line)> handler) {
    installMediaLog();
    std::lock_guard lock(handlerMutex());
    handlerSlot() = handler
                        ? std::make_shared<std::function<void(int, const std::string&)>>(std::move(handler))
                        : nullptr;
}

void installMediaLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(forward); });
}

} // namespace media
