#pragma once
// The hero area as an instrument surface: pointer presses and drags become the frame's touch record
// (skins ripple where the pointer is) and strums of the engine's strum voice, with the exciter the
// current skin asks for. Also the two scripted aids built on it: the strum probe's readback line
// and the strum drive's one gesture. Main thread only; the engine calls are its thread-safe control
// entry points.
#include "OrvaneKit/VisualizerSkinID.h"
#include "visualizers/VizFrameInput.h"

#include "orvane.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace MirelumeApp {

// The exciter-mode raw value a skin strums with: 1 mallet, 2 plectrum, 3 particles.
struct QvVizStrumExciters {
    static int exciterFor(OrvaneKit::VisualizerSkinID skin);
};

class QvVizPointerStrum {
public:
    // Seconds on a monotonic clock (never wall time).
    using Clock = std::function<double()>;

    // `engine` may be null: the touch record still follows the pointer, nothing is strummed.
    QvVizPointerStrum(OrvaneEngine* engine, Clock clock);

    // A pointer position in widget coordinates (origin top left) to unit coordinates, each clamped.
    static VizFloatPair unitPosition(double x, double y, double width, double height);

    void press(VizFloatPair uv);
    void drag(VizFloatPair uv);
    void release();
    // Ends a strum in progress (the view left its window).
    void endStrum();

    // After each frame that carried the touch: a released touch fades at 2 per second.
    void decay(float dt);

    // Pushes the skin's exciter to the engine (with an engine).
    void pushExciter(OrvaneKit::VisualizerSkinID skin);

    const VizTouchState& touch() const { return touch_; }
    bool strumActive() const { return strumActive_; }
    int pushedVisualExciter() const { return pushedVisualExciter_; }

    // The strum probe's next line; none without an engine (no tick is counted then).
    std::optional<std::string> probeLine();

    // One tick of the strum drive: its line and its strum; none once the gesture is over (the caller
    // then stops the drive's timer after printing "DRIVE done").
    struct DriveTick {
        std::string line;
        bool finished = false;
    };
    DriveTick driveTick();
    long long driveStep() const { return driveStep_; }

private:
    void strumBegin(VizFloatPair uv);
    void strumMove(VizFloatPair uv);

    OrvaneEngine* engine_;
    Clock clock_;
    VizTouchState touch_;
    VizFloatPair lastTouchUV_{0.5f, 0.5f};
    bool strumActive_ = false;
    float lastStrumX01_ = 0.5f;
    double lastStrikeTime_ = 0.0;
    VizFloatPair lastStrumNDC_{0.0f, 0.0f};
    double lastStrumEventTime_ = 0.0;
    long long strumProbeTick_ = 0;
    long long driveStep_ = 0;
    int pushedVisualExciter_ = -1;
};

} // namespace MirelumeApp
