#pragma once
// The unattended start the editor makes 1.5 s after its facade is built when the environment asks
// for one: a preset file, scripted auto-play, a UI script. The decisions and lines live here; what
// needs the engine facade (loading the document, starting the auto-player) comes in as closures.
#include "model/QvDiagLines.h"
#include "model/QvEnvironment.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace MirelumeApp {

// QV_PRESET_FILE is read only when it names a regular file no larger than any editor document can
// be; a device, a pipe or a huge file would hang the main thread or exhaust memory.
struct QvPresetFile {
    static constexpr std::uintmax_t kMaxBytes = 1'048'576;
    // The file's bytes, or none when it is missing, not a regular file, too large or unreadable.
    static std::optional<std::string> read(const std::string& path);
};

struct QvScriptedStart {
    // In the plug-in the preset file is skipped: the host owns the instrument's state.
    bool hostedFormat = false;
    // Decodes the document and loads it into the facade; false when it does not decode.
    std::function<bool(const std::string& document)> loadPreset;
    // Switches the auto-player on with the scripted arpeggio.
    std::function<void()> startScriptedAutoPlay;
    // Starts the UI script: the process's runner unless a test gives another.
    std::function<bool(std::string_view text)> startUIScript = startWithSharedRunner;
    QvDiagOutput output;

    static bool startWithSharedRunner(std::string_view text);

    // Whether the environment asks for a scripted start at all.
    static bool requested(const QvEnvironment& env);

    // Runs the steps the environment asks for, in order: preset, auto-play, UI script.
    void run(const QvEnvironment& env) const;
};

// Where "big" puts the window: as large as the visible area allows up to 2400 × 1500, centred in it.
struct QvWindowFrame {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const QvWindowFrame&) const = default;
};

struct QvBigWindow {
    static constexpr double kWidth = 2400.0;
    static constexpr double kHeight = 1500.0;
    // The new frame inside the screen's visible frame; with no screen, the 2400 × 1500 area at the
    // origin stands in. Centring is symmetric, so either vertical axis convention gives the same.
    static QvWindowFrame frameIn(std::optional<QvWindowFrame> visibleFrame);
    // The shell's part of "big", once it has the window: `apply` sets the window's frame and answers
    // the content size after the change (none: the new size stands in); then the QVWINDOW line.
    using FrameApply = std::function<std::optional<std::pair<double, double>>(const QvWindowFrame& frame)>;
    static void resize(std::optional<QvWindowFrame> visibleFrame, const FrameApply& apply,
                       const QvDiagOutput& output = {});
    // "QVWINDOW t=%.2fs w=%.0f h=%.0f screen=%.0fx%.0f".
    static std::string line(const QvDiagOutput& output, double contentWidth, double contentHeight,
                            double screenWidth, double screenHeight);
};

} // namespace MirelumeApp
