#include "model/QvScriptedStart.h"

#include "model/QvUIScriptRunner.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace MirelumeApp {

std::optional<std::string> QvPresetFile::read(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxBytes) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // Read at most one byte past the limit: a file that grew since the size check is refused too.
    std::string bytes(static_cast<std::size_t>(kMaxBytes) + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.bad()) return std::nullopt;
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got > kMaxBytes) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

bool QvScriptedStart::startWithSharedRunner(std::string_view text) {
    return QvUIScriptRunner::shared().start(text);
}

bool QvScriptedStart::requested(const QvEnvironment& env) {
    return envValue(env, "QV_PRESET_FILE") || envSwitchOn(env, "QV_AUTOPLAY") ||
           envValue(env, "QV_UI_SCRIPT");
}

void QvScriptedStart::run(const QvEnvironment& env) const {
    if (const auto path = envValue(env, "QV_PRESET_FILE")) {
        if (hostedFormat) {
            QvScriptedRun::mark("preset-skipped-hosted", output);
        } else {
            const auto document = QvPresetFile::read(std::string(*path));
            const bool loaded = document && loadPreset && loadPreset(*document);
            QvScriptedRun::mark(loaded ? "preset-loaded" : "preset-FAILED", output);
        }
    }
    if (envSwitchOn(env, "QV_AUTOPLAY") && startScriptedAutoPlay) {
        startScriptedAutoPlay();
        QvScriptedRun::mark("autoplay-on", output);
    }
    if (const auto script = envValue(env, "QV_UI_SCRIPT"); script && startUIScript) startUIScript(*script);
}

QvWindowFrame QvBigWindow::frameIn(std::optional<QvWindowFrame> visibleFrame) {
    const QvWindowFrame area = visibleFrame.value_or(QvWindowFrame{0.0, 0.0, kWidth, kHeight});
    const double width = std::min(area.width, kWidth);
    const double height = std::min(area.height, kHeight);
    return {area.x + (area.width - width) / 2.0, area.y + (area.height - height) / 2.0, width, height};
}

void QvBigWindow::resize(std::optional<QvWindowFrame> visibleFrame, const FrameApply& apply,
                         const QvDiagOutput& output) {
    const QvWindowFrame area = visibleFrame.value_or(QvWindowFrame{0.0, 0.0, kWidth, kHeight});
    const QvWindowFrame frame = frameIn(area);
    const auto content = apply ? apply(frame) : std::nullopt;
    const auto [width, height] = content.value_or(std::pair{frame.width, frame.height});
    output.line(line(output, width, height, area.width, area.height));
}

std::string QvBigWindow::line(const QvDiagOutput& output, double contentWidth, double contentHeight,
                              double screenWidth, double screenHeight) {
    char text[160];
    std::snprintf(text, sizeof text, "QVWINDOW %s w=%.0f h=%.0f screen=%.0fx%.0f", output.stampNow().c_str(),
                  contentWidth, contentHeight, screenWidth, screenHeight);
    return text;
}

} // namespace MirelumeApp
