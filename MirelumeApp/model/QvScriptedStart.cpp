/*
 * Carries out the start-up requests found in the environment and works out the frame of the
 * enlarged window. A start goes from the environment's values to the closures held by the struct,
 * and the preset and auto-play steps leave marks on the diagnostic output. The window part turns
 * an optional screen area into a centred frame, hands it to the caller's closure and reports the
 * content size.
 */
#include "model/QvScriptedStart.h"

#include "model/QvUIScriptRunner.h"

#include <foundation/UserFile.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace MirelumeApp {

std::optional<std::string> QvPresetFile::read(const std::string& path) {
    foundation::UserFileRead file = foundation::UserFile::read(path, kMaxBytes);
    if (file.state != foundation::UserFileRead::State::read) return std::nullopt;
    return std::move(file.bytes);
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
            // The order of the tests matters: the document is dereferenced only once it is known
            // to exist, and an empty closure is not called. Either case ends as preset-FAILED, as
            // does a document the closure rejects.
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
    // Half of the unused space goes on each side: a 3000 × 1700 area at (0, 0) gives x = 300 and y
    // = 100 at the full size, while a 1440 × 900 area is filled exactly.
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
